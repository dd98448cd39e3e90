/*
 * Checks how PresetManager turns a preset name into a file below its root folder. The tests put
 * files in place first, because a bare name is looked up in User before it falls back to the root.
 * An empty File means the name was refused; any other result is only a path, and the file need not
 * exist.
 */
#include "TestParameters.h"
#include "state/PresetManager.h"
#include "state/PresetPaths.h"

#include <gtest/gtest.h>

namespace
{
// A failed assertion leaves only this helper, not the calling test, which then goes on without the
// file.
void touch (const juce::File& file)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("<tonvikParams/>"));
}
} // namespace

TEST (PresetResolution, NamesToFiles)
{
    tonvik::test::ParameterHost host;
    PresetManager manager (host.apvts, "tonvikResolution");
    const auto root = manager.getPresetRoot();

    EXPECT_EQ (root, juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                         .getChildFile (".config/Zelmora/tonvikResolution/Presets"));

    // Crunch exists only in User, Loose only in the root, and Both in each of them, so the lookup
    // order shows. Folder.zlm is a directory, and since that does not count as a preset, the name
    // falls back to the root.
    touch (root.getChildFile ("User/Crunch.zlm"));
    touch (root.getChildFile ("Loose.zlm"));
    touch (root.getChildFile ("User/Both.zlm"));
    touch (root.getChildFile ("Both.zlm"));
    ASSERT_TRUE (root.getChildFile ("User/Folder.zlm").createDirectory().wasOk());

    struct Case { const char* name; const char* expected; }; // relative to the root; null = refused
    // Only a lower-case .zlm counts as the ending, so Default.ZLM gets a second one. Backslashes
    // become slashes, and leading slashes and outer blanks are dropped. Any step up is refused,
    // even User/.. which would still end inside the root.
    const Case cases[] = {
        { "Factory/Default", "Factory/Default.zlm" },
        { "Factory/Default.zlm", "Factory/Default.zlm" },
        { "/Factory/Default", "Factory/Default.zlm" },
        { "///Factory/Default.zlm", "Factory/Default.zlm" },
        { "Factory\\Default", "Factory/Default.zlm" },
        { "  Factory/Default.zlm  ", "Factory/Default.zlm" },
        { "User/Crunch", "User/Crunch.zlm" },
        { "Some/Deep/Path", "Some/Deep/Path.zlm" },
        { "Crunch", "User/Crunch.zlm" },
        { "Both", "User/Both.zlm" },
        { "Loose", "Loose.zlm" },
        { "Nowhere", "Nowhere.zlm" },
        { "Folder", "Folder.zlm" },
        { "Factory/Default.ZLM", "Factory/Default.ZLM.zlm" },
        { "Mixed.Zlm", "Mixed.Zlm.zlm" },
        { "a.zlm.ZLM", "a.zlm.ZLM.zlm" },
        { "a.zlm.zlm", "a.zlm.zlm" },
        { "", nullptr },
        { "   ", nullptr },
        { "/", nullptr },
        { ".zlm", nullptr },
        { "Factory/", nullptr },
        { "../Escape", nullptr },
        { "Factory/../../Escape", nullptr },
        { "User/..", nullptr },
        { "..\\Escape", nullptr },
        { "C:/Escape", nullptr },
        { "a:b", nullptr },
        { "~", nullptr },
        { "~/Escape", nullptr },
        { "~root/Escape", nullptr },
        { "/~root", nullptr },
        { "~nobody", nullptr },
    };

    for (const auto& c : cases)
    {
        const auto file = manager.resolvePresetFile (c.name);
        if (c.expected == nullptr)
            EXPECT_EQ (file, juce::File()) << '"' << c.name << "\" gave " << file.getFullPathName();
        else
            EXPECT_EQ (file, root.getChildFile (c.expected)) << '"' << c.name << "\" gave " << file.getFullPathName();
    }
}

TEST (PresetResolution, TildeNamesNeverLeaveThePresetRoot)
{
    // JUCE keeps a "~name" it cannot expand as a path relative to the working folder.
    tonvik::test::ParameterHost host;
    PresetManager manager (host.apvts, "tonvikTilde");

    // The working folder belongs to the whole process, so it is saved here and put back at the end
    // for the tests that follow.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    const auto elsewhere = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    // getChildFile would itself treat "~probe.zlm" as a home folder path.
    touch (juce::File (elsewhere.getFullPathName() + "/~probe.zlm"));
    touch (juce::File (elsewhere.getFullPathName() + "/~.zlm"));
    ASSERT_TRUE (elsewhere.setAsCurrentWorkingDirectory());

    for (const auto* name : { "~probe", "~", "/~probe.zlm", "User/~probe" })
    {
        const auto file = manager.resolvePresetFile (name);
        // A result may be refused, missing or inside the root. It fails only when it is an
        // existing file outside, which is why the bait files had to be created first.
        EXPECT_FALSE (file.existsAsFile() && ! file.isAChildOf (manager.getPresetRoot()))
            << '"' << name << "\" reached " << file.getFullPathName();
    }

    previous.setAsCurrentWorkingDirectory();
}

TEST (PresetResolution, EveryFactoryPresetResolvesToAnExistingFile)
{
    tonvik::test::ParameterHost host;
    PresetManager manager (host.apvts, "tonvikResolutionFactory");

    for (const auto& entry : tonvik::state::factoryPresetList())
    {
        // Drops the four characters of the file ending, so the resolver has to add it back itself.
        const auto name = entry.presetPath.dropLastCharacters (4);
        EXPECT_TRUE (manager.resolvePresetFile (name).existsAsFile()) << name;
    }
}
