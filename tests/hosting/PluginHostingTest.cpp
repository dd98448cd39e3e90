#include "HostingSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
using namespace tonvik::hosting;

void checkLoadedPlugin (juce::AudioPluginInstance& plugin, bool reportsRestoredValues)
{
    EXPECT_TRUE (plugin.getName().equalsIgnoreCase ("Tonvik")) << plugin.getName();

    ASSERT_EQ (plugin.getBusCount (true), 1);
    ASSERT_EQ (plugin.getBusCount (false), 1);
    EXPECT_EQ (plugin.getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    // The wrapper may add a host bypass parameter of its own on top of the 31.
    const auto wrapperBypass = plugin.getBypassParameter() != nullptr ? 1 : 0;
    EXPECT_EQ (plugin.getParameters().size() - wrapperBypass, 31);

    // Audio: a sine through the default settings comes out finite and audible.
    plugin.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double outputRms = 0.0;
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = (double) (block * blockSize + i) / sampleRate;
            const auto s = (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t));
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }
        plugin.processBlock (buffer, midi);
        ASSERT_TRUE (allFinite (buffer));
        outputRms = buffer.getRMSLevel (0, 0, blockSize);
    }
    EXPECT_GT (outputRms, 1.0e-3);
    plugin.releaseResources();

    // State: what the host saved comes back after a change. LV2 carries parameter
    // changes both ways through its run call, so each step settles with a few blocks.
    // The restore is judged by what the plug-in then does: the same input through a
    // freshly prepared plug-in sounds as it did when the state was saved.
    auto* room = findParameter (plugin, "Room");
    ASSERT_NE (room, nullptr);
    room->setValueNotifyingHost (0.0f);
    settle (plugin);
    const auto dry = render (plugin);

    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    EXPECT_GT (saved.getSize(), 8u);

    room->setValueNotifyingHost (1.0f);
    settle (plugin);
    EXPECT_GT (room->getValue(), 0.5f);
    const auto roomy = render (plugin);
    EXPECT_GT (largestDifference (roomy, dry), 1.0e-3); // the room's tail is audible

    plugin.setStateInformation (saved.getData(), (int) saved.getSize());
    settle (plugin);
    EXPECT_LT (largestDifference (render (plugin), dry), 1.0e-6);

    // JUCE's LV2 host keeps its own copy of parameter values and does not take
    // the plug-in's restored values back; the audio above proves the restore.
    if (reportsRestoredValues)
        EXPECT_LT (room->getValue(), 0.01f);
}

/** The host's editor window opens at the plug-in's base size at 100 %. */
void checkEditorOpens (juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    const auto deadline = juce::Time::getMillisecondCounter() + 20000; // far above a busy machine's need
    while (editor->getWidth() != 992 && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500); // a few of the wrapper's timer ticks
    EXPECT_EQ (editor->getWidth(), 992);
    EXPECT_EQ (editor->getHeight(), 640);
    editor.reset();
}
} // namespace

TEST (PluginHosting, Vst3BundleLoadsProcessesAndRestoresState)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr) << "could not load " << vst3Bundle().getFullPathName();
    checkLoadedPlugin (*plugin, true);
    checkEditorOpens (*plugin);
}

TEST (PluginHosting, Lv2BundleLoadsProcessesAndRestoresState)
{
    auto plugin = loadLv2();
    ASSERT_NE (plugin, nullptr) << "could not load " << TONVIK_LV2_URI << " from " << lv2Folder().getFullPathName();
    checkLoadedPlugin (*plugin, false);
    checkEditorOpens (*plugin);
}

TEST (PluginHosting, BothFormatsRunSideBySideInOneProcess)
{
    // A host may hold this plug-in's VST3 and LV2 at once; neither may bind to the
    // other's code or static data.
    auto vst3 = loadVst3();
    auto lv2 = loadLv2();
    ASSERT_NE (vst3, nullptr);
    ASSERT_NE (lv2, nullptr);
    checkLoadedPlugin (*vst3, true);
    checkLoadedPlugin (*lv2, false);
    checkLoadedPlugin (*vst3, true);
    checkEditorOpens (*lv2);
    checkEditorOpens (*vst3);
}

TEST (PluginHosting, BinariesExportOnlyTheirEntryPoints)
{
    struct Binary
    {
        juce::String path;
        std::vector<const char*> entryPoints;
    };
    const Binary binaries[] = {
        { vst3Bundle().getChildFile ("Contents/x86_64-linux/Tonvik.so").getFullPathName(),
          { "GetPluginFactory", "ModuleEntry", "ModuleExit" } },
        { lv2Folder().getChildFile ("Tonvik.lv2/libTonvik.so").getFullPathName(), { "lv2_descriptor", "lv2ui_descriptor" } },
    };
    // Product and framework functions and data that must stay inside the binary.
    const char* internals[] = { "_Z21createParameterLayoutv", "_Z13getFactoryIRsv", "zlmAaxAutomationParameter",
                                "_ZN4juce6String10charToStringEw", "_ZN4juce14MessageManager11getInstanceEv" };

    for (const auto& binary : binaries)
    {
        juce::DynamicLibrary library;
        ASSERT_TRUE (library.open (binary.path)) << binary.path;
        for (auto* name : binary.entryPoints)
            EXPECT_NE (library.getFunction (name), nullptr) << binary.path << ": " << name;
        for (auto* name : internals)
            EXPECT_EQ (library.getFunction (name), nullptr) << binary.path << " exports " << name;
    }
}
