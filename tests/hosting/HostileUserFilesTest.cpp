// The editor of each format opens at once, at 100 %, whatever the user's settings and preset
// folders hold.
#include "../support/HangBound.h"
#include "../support/HostileFiles.h"
#include "HostingSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace
{
using tonvik::test::hangBound;
using tonvik::test::millisecondsOf;

// Lies under the home directory, which the test's main points at a temporary folder, so the
// hostile files never meet a real user's settings.
juce::File zelmoraFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Zelmora");
}

juce::File settingsFile() { return zelmoraFolder().getChildFile ("Rescale-tonvik.settings"); }
juce::File shortcutsFile() { return zelmoraFolder().getChildFile ("Rescale-tonvik-Shortcuts.pref"); }
juce::File userPresets() { return zelmoraFolder().getChildFile ("tonvikCab/Presets/User"); }

// One hostile thing on disk: `make` puts it there and returns whether that worked, and `path` is
// both what the watchdog is given and what is deleted afterwards.
struct HostileCase
{
    const char* what;
    juce::File path;
    std::function<bool()> make;
};

std::vector<HostileCase> hostileCases()
{
    using namespace tonvik::test;
    // The sparse file claims 100 << 20 = 104,857,600 bytes. The link to the root directory would
    // send a preset scan that follows links through the whole file system; its parent folder is
    // created first, as a link needs one.
    return {
        { "30,000 nested settings elements", settingsFile(), [] { return writeNestedSettingsFile (settingsFile(), 30000); } },
        { "FIFO at the settings file", settingsFile(), [] { return makeFifoAt (settingsFile()); } },
        { "FIFO at the shortcut preference", shortcutsFile(), [] { return makeFifoAt (shortcutsFile()); } },
        { "100 MB settings file", settingsFile(), [] { return makeSparseFileAt (settingsFile(), 100LL << 20); } },
        { "User/root -> /", userPresets().getChildFile ("root"),
          [] { userPresets().createDirectory(); return juce::File ("/").createSymbolicLink (userPresets().getChildFile ("root"), true); } },
    };
}

void showForAWhile (juce::AudioProcessorEditor& editor)
{
    // Puts the editor in a native window and runs the message loop for 300 ms, so that work the
    // editor defers until it is shown happens inside the test.
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
}

/** The editor opened, shown and closed with nothing hostile around, after a first opening paid
    for what is loaded once: the slowest of three, in ms. */
std::pair<double, double> plainEditorTimes (juce::AudioPluginInstance& plugin)
{
    delete plugin.createEditorIfNeeded();
    double opening = 0.0, closing = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        // Opening and closing keep their own maximum, so the two results may come from different
        // rounds.
        opening = std::max (opening, millisecondsOf ([&] { editor.reset (plugin.createEditorIfNeeded()); }));
        showForAWhile (*editor);
        closing = std::max (closing, millisecondsOf ([&] { editor.reset(); }));
    }
    return { opening, closing };
}

// Creates the hostile file, opens, shows and closes the editor, then removes the file so that the
// next case starts without it. `plain` holds the opening and closing times measured beforehand
// with the same plug-in instance, so the limits follow the speed of the machine.
void checkEditorOpensAtOnce (juce::AudioPluginInstance& plugin, const HostileCase& c, std::pair<double, double> plain)
{
    SCOPED_TRACE (c.what);
    // A failed assertion returns from this function only, and the caller's loop goes on with the
    // next case.
    ASSERT_TRUE (c.make());
    {
        const tonvik::test::FifoWatchdog watchdog (c.path);
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        const auto opening = millisecondsOf ([&] { editor.reset (plugin.createEditorIfNeeded()); });
        ASSERT_NE (editor, nullptr);
        EXPECT_FALSE (watchdog.fired()) << "the editor waited on a file";
        EXPECT_LT (opening, hangBound (plain.first)) << "with nothing hostile: " << plain.first << " ms";
        // 992 x 640 is the editor's size at 100 %. The width is checked again after showing, to
        // catch a scale applied late.
        EXPECT_EQ (editor->getWidth(), 992);
        EXPECT_EQ (editor->getHeight(), 640);

        showForAWhile (*editor);
        EXPECT_EQ (editor->getWidth(), 992);

        const auto closing = millisecondsOf ([&] { editor.reset(); });
        EXPECT_LT (closing, hangBound (plain.second)) << "with nothing hostile: " << plain.second << " ms";
    }
    // Links are not followed by default, and that must stay so: in the case that links to "/",
    // only the link itself may go.
    c.path.deleteRecursively();
}
} // namespace

TEST (HostileUserFiles, EveryFormatsEditorOpensAtOnce)
{
    struct Format { const char* name; std::function<std::unique_ptr<juce::AudioPluginInstance>()> load; };
    const Format formats[] = { { "VST3", tonvik::hosting::loadVst3 }, { "LV2", tonvik::hosting::loadLv2 } };
    for (const auto& format : formats)
    {
        SCOPED_TRACE (format.name);
        auto plugin = format.load();
        ASSERT_NE (plugin, nullptr);
        // Measured for each format before its first hostile file exists; taken later, the times
        // could include the very delay they are compared with.
        const auto plain = plainEditorTimes (*plugin);
        for (const auto& c : hostileCases())
            checkEditorOpensAtOnce (*plugin, c, plain);
    }
}
