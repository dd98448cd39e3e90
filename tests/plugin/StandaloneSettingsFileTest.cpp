// Where the Standalone keeps its settings: a settings path that is a symbolic link (dotfiles kept
// in another folder) is read and written where the link leads, the link kept; whether the
// settings can be saved at all is known at start; a file whose plug-in state was refused is
// copied aside before the session's settings replace it.
#include "irlibrary/IRTestFiles.h"
#include "plugin/StandaloneSettingsCheck.h"
#include "plugin/StandaloneSettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using tonvik::plugin::settingsFileBehindLinks;
using tonvik::test::ScratchFolder;

bool link (const juce::String& target, const juce::File& at)
{
    return ::symlink (target.toRawUTF8(), at.getFullPathName().toRawUTF8()) == 0;
}

/** Saves a value as the app's settings do on the settings path `path`. */
bool saveThrough (const juce::File& path, const juce::String& value)
{
    juce::PropertiesFile settings (settingsFileBehindLinks (path), juce::PropertiesFile::Options());
    settings.setValue ("shouldMuteInput", value);
    return settings.save();
}
} // namespace

TEST (StandaloneSettingsFile, ALinkedSettingsFileIsWrittenWhereTheLinkLeads)
{
    ScratchFolder scratch;
    const auto config = scratch.folder.getChildFile ("config");
    const auto dotfiles = scratch.folder.getChildFile ("dotfiles");
    ASSERT_TRUE (config.createDirectory());
    ASSERT_TRUE (dotfiles.createDirectory());
    const auto path = config.getChildFile ("Tonvik.settings");
    const auto target = dotfiles.getChildFile ("tonvik.settings");
    const auto between = dotfiles.getChildFile ("between");

    const struct
    {
        const char* name;
        juce::String linkText;  // what the settings path links to
        juce::String betweenText; // what "between" links to, when used
        bool targetExists;
    } cases[] = {
        { "an absolute link", target.getFullPathName(), {}, true },
        { "a relative link", "../dotfiles/tonvik.settings", {}, true },
        { "a link to a link", between.getFullPathName(), "tonvik.settings", true },
        { "a link to a file not made yet", target.getFullPathName(), {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        path.deleteFile();
        between.deleteFile();
        target.deleteFile();
        if (c.targetExists)
            ASSERT_TRUE (saveThrough (target, "before"));
        ASSERT_TRUE (link (c.linkText, path));
        if (c.betweenText.isNotEmpty())
            ASSERT_TRUE (link (c.betweenText, between));

        EXPECT_EQ (settingsFileBehindLinks (path), target);
        ASSERT_TRUE (saveThrough (path, "after"));
        EXPECT_TRUE (path.isSymbolicLink());
        juce::PropertiesFile read (target, juce::PropertiesFile::Options());
        EXPECT_EQ (read.getValue ("shouldMuteInput"), "after");
    }

    path.deleteFile();
    EXPECT_EQ (settingsFileBehindLinks (path), path) << "no file yet";
    ASSERT_TRUE (saveThrough (path, "plain"));
    EXPECT_EQ (settingsFileBehindLinks (path), path) << "a plain file";

    // Links that lead round in a circle end nowhere: the path itself.
    path.deleteFile();
    ASSERT_TRUE (link (between.getFullPathName(), path));
    ASSERT_TRUE (link (path.getFullPathName(), between));
    EXPECT_EQ (settingsFileBehindLinks (path), path);
}

TEST (StandaloneSettingsFile, SettingsCanBeSavedOnlyWhereTheirFolderTakesNewFiles)
{
    ScratchFolder scratch;
    const auto readOnly = scratch.folder.getChildFile ("read-only");
    ASSERT_TRUE (readOnly.createDirectory());
    ASSERT_TRUE (readOnly.setReadOnly (true));
    const auto aFile = scratch.folder.getChildFile ("a-file");
    ASSERT_TRUE (aFile.replaceWithText ("x"));
    // Root writes into a folder made read-only all the same, and so does the app run as root.
    const auto asRoot = ::geteuid() == 0;

    const struct
    {
        const char* name;
        juce::File file;
        bool canSave;
    } cases[] = {
        { "in a folder that exists", scratch.folder.getChildFile ("Tonvik.settings"), true },
        { "in folders not made yet", scratch.folder.getChildFile ("a/b/Tonvik.settings"), true },
        { "below a file", aFile.getChildFile ("config/Tonvik.settings"), false },
        { "in a read-only folder", readOnly.getChildFile ("Tonvik.settings"), asRoot },
        { "below a read-only folder", readOnly.getChildFile ("config/Tonvik.settings"), asRoot },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (tonvik::plugin::canSaveSettingsAt (c.file), c.canSave);
        // As the framework saves them.
        juce::PropertiesFile settings (c.file, juce::PropertiesFile::Options());
        settings.setValue ("shouldMuteInput", true);
        EXPECT_EQ (settings.save(), c.canSave);
    }

    EXPECT_TRUE (tonvik::plugin::unsavedSettingsNotice (readOnly.getChildFile ("Tonvik.settings"))
                     .contains (readOnly.getFullPathName()));
    readOnly.setReadOnly (false);
}

TEST (StandaloneSettingsFile, AFileWhoseStateWasRefusedIsCopiedAsideAsItWas)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("Tonvik.settings");
    ASSERT_TRUE (file.replaceWithText ("first"));

    const auto copy = tonvik::plugin::keepCopyOfSettings (file);
    EXPECT_EQ (copy, scratch.folder.getChildFile ("Tonvik.settings.bad"));
    EXPECT_EQ (copy.loadFileAsString(), "first");
    EXPECT_EQ (file.loadFileAsString(), "first") << "read on in this session";
    EXPECT_TRUE (tonvik::plugin::refusedPluginStateNotice (file, copy, true).contains (copy.getFullPathName()));

    // Refused again later: the first copy stays as it was.
    ASSERT_TRUE (file.replaceWithText ("second"));
    const auto later = tonvik::plugin::keepCopyOfSettings (file);
    EXPECT_NE (later, copy);
    EXPECT_EQ (later.getParentDirectory(), scratch.folder);
    EXPECT_EQ (later.loadFileAsString(), "second");
    EXPECT_EQ (copy.loadFileAsString(), "first");

    EXPECT_TRUE (tonvik::plugin::refusedPluginStateNotice (file, {}, true).contains ("will replace it"));
    EXPECT_TRUE (tonvik::plugin::refusedPluginStateNotice (file, {}, false).contains ("left as it is"));
}
