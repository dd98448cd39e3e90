/*
 * Loads the built plug-ins as a host would and drives them with fixed input, so that tests can
 * judge them by their output. A loader returns null when no plug-in is found or no instance can be
 * made. Both settle() and render() prepare the plug-in themselves and release it at the end, so
 * they can follow one another on one instance.
 */
#include "HostingSupport.h"

#include <cmath>

namespace tonvik::hosting
{
std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    const auto bundle = vst3Bundle();
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        return nullptr;
    // The message is dropped; callers see a failure as a null instance.
    juce::String error;
    return format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2()
{
    juce::LV2PluginFormat format;
    // LV2 plug-ins are identified by URI, not by file, so the folder is searched before the URI is
    // looked up.
    format.searchPathsForPlugins (juce::FileSearchPath (lv2Folder().getFullPathName()), true, false);
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TONVIK_LV2_URI);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& nameStart)
{
    // Names are cut to 64 characters before the comparison, so a longer `nameStart` finds nothing.
    for (auto* p : plugin.getParameters())
        if (p->getName (64).startsWith (nameStart))
            return p;
    return nullptr;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

bool allFinite (const std::vector<float>& samples)
{
    for (auto s : samples)
        if (! std::isfinite (s))
            return false;
    return true;
}

// Four blocks with 5 ms of message loop after each, then 60 ms more once released, for messages
// still on their way. The plug-in is left unprepared.
void settle (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    plugin.prepareToPlay (sampleRate, blockSize);
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    plugin.releaseResources();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
}

std::vector<float> render (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;
    // The fixed seed gives every call the same input, so two renders can be compared sample by
    // sample.
    juce::Random random (42);
    plugin.prepareToPlay (sampleRate, blockSize);
    for (int block = 0; block < 24; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // Noise between -0.2 and 0.2 fills the first 4 blocks, 2,048 samples, the same on both
            // channels. The other 20 blocks are silent and hold the tail, giving 24 x 512 = 12,288
            // samples in all.
            const auto s = block < 4 ? 0.2f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f;
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }
        plugin.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    plugin.releaseResources();
    return out;
}

double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // Different lengths give infinity, which fails any finite tolerance; two empty vectors give 0.
    if (a.size() != b.size())
        return HUGE_VAL;
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, (double) std::abs (a[i] - b[i]));
    return largest;
}

std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* p : plugin.getParameters())
        values.push_back (p->getValue());
    return values;
}

std::unique_ptr<juce::Component> makeHostWindow (int width, int height)
{
    auto window = std::make_unique<juce::Component>();
    window->setSize (width, height);
    // Creates the native window; until then the component has no handle to embed an editor in. The
    // caller owns the window and must keep it longer than the editor inside it.
    window->addToDesktop (0);
    window->setVisible (true);
    return window;
}
} // namespace tonvik::hosting
