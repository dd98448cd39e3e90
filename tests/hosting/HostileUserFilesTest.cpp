// The editor of each format opens at once, at 100 %, whatever the user's settings and preset
// folders hold.
#include "../support/HostileFiles.h"
#include "HostingSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
juce::File zelmoraFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Zelmora");
}

juce::File settingsFile() { return zelmoraFolder().getChildFile ("Rescale-tonvik.settings"); }
juce::File shortcutsFile() { return zelmoraFolder().getChildFile ("Rescale-tonvik-Shortcuts.pref"); }
juce::File userPresets() { return zelmoraFolder().getChildFile ("tonvikCab/Presets/User"); }

struct HostileCase
{
    const char* what;
    juce::File path;
    std::function<bool()> make;
};

std::vector<HostileCase> hostileCases()
{
    using namespace tonvik::test;
    return {
        { "30,000 nested settings elements", settingsFile(), [] { return writeNestedSettingsFile (settingsFile(), 30000); } },
        { "FIFO at the settings file", settingsFile(), [] { return makeFifoAt (settingsFile()); } },
        { "FIFO at the shortcut preference", shortcutsFile(), [] { return makeFifoAt (shortcutsFile()); } },
        { "100 MB settings file", settingsFile(), [] { return makeSparseFileAt (settingsFile(), 100LL << 20); } },
        { "User/root -> /", userPresets().getChildFile ("root"),
          [] { userPresets().createDirectory(); return juce::File ("/").createSymbolicLink (userPresets().getChildFile ("root"), true); } },
    };
}

void checkEditorOpensAtOnce (juce::AudioPluginInstance& plugin, const HostileCase& c)
{
    SCOPED_TRACE (c.what);
    ASSERT_TRUE (c.make());
    {
        const tonvik::test::FifoWatchdog watchdog (c.path, 3000);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
        ASSERT_NE (editor, nullptr);
        EXPECT_FALSE (watchdog.fired()) << "the editor waited on a file";
        EXPECT_LT (elapsed, 2000.0);
        EXPECT_EQ (editor->getWidth(), 992);
        EXPECT_EQ (editor->getHeight(), 640);

        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        EXPECT_EQ (editor->getWidth(), 992);

        const auto closing = juce::Time::getMillisecondCounterHiRes();
        editor.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - closing, 2000.0);
    }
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
        for (const auto& c : hostileCases())
            checkEditorOpensAtOnce (*plugin, c);
    }
}
