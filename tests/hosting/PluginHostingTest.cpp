#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    const auto bundle = juce::File (TONVIK_VST3_BUNDLE);
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2()
{
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (juce::FileSearchPath (TONVIK_LV2_FOLDER), true, false);
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TONVIK_LV2_URI);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

double rms (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getRMSLevel (channel, 0, buffer.getNumSamples());
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& nameStart)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64).startsWith (nameStart))
            return p;
    return nullptr;
}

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
        outputRms = rms (buffer, 0);
    }
    EXPECT_GT (outputRms, 1.0e-3);
    plugin.releaseResources();

    // State: what the host saved comes back after a change. LV2 carries parameter
    // changes both ways through its run call, so each step settles with a few blocks.
    // The restore is judged by what the plug-in then does: the same input through a
    // freshly prepared plug-in sounds as it did when the state was saved.
    const auto settle = [&]
    {
        plugin.prepareToPlay (sampleRate, blockSize);
        for (int block = 0; block < 4; ++block)
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        plugin.releaseResources();
    };

    const auto render = [&]
    {
        std::vector<float> out;
        juce::Random random (42);
        plugin.prepareToPlay (sampleRate, blockSize);
        for (int block = 0; block < 24; ++block)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto s = block < 4 ? 0.2f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f;
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            plugin.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        plugin.releaseResources();
        return out;
    };

    const auto largestDifference = [] (const std::vector<float>& a, const std::vector<float>& b)
    {
        double largest = 0.0;
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            largest = std::max (largest, (double) std::abs (a[i] - b[i]));
        return largest;
    };

    auto* room = findParameter (plugin, "Room");
    ASSERT_NE (room, nullptr);
    room->setValueNotifyingHost (0.0f);
    settle();
    const auto dry = render();

    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    EXPECT_GT (saved.getSize(), 8u);

    room->setValueNotifyingHost (1.0f);
    settle();
    EXPECT_GT (room->getValue(), 0.5f);
    const auto roomy = render();
    EXPECT_GT (largestDifference (roomy, dry), 1.0e-3); // the room's tail is audible

    plugin.setStateInformation (saved.getData(), (int) saved.getSize());
    settle();
    EXPECT_LT (largestDifference (render(), dry), 1.0e-6);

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
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;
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
    ASSERT_NE (plugin, nullptr) << "could not load " << TONVIK_VST3_BUNDLE;
    checkLoadedPlugin (*plugin, true);
    checkEditorOpens (*plugin);
}

TEST (PluginHosting, Lv2BundleLoadsProcessesAndRestoresState)
{
    auto plugin = loadLv2();
    ASSERT_NE (plugin, nullptr) << "could not load " << TONVIK_LV2_URI << " from " << TONVIK_LV2_FOLDER;
    checkLoadedPlugin (*plugin, false);
    checkEditorOpens (*plugin);
}
