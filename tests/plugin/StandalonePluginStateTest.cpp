// The plug-in's state in the Standalone app's settings is base-64 text that the framework's
// decoder reads by the count in front of it, and hands to the plug-in without asking whether it
// was taken. The app takes the text out before the framework sees it and hands it over itself:
// a count no state can have is never decoded, and a refused state is told apart.
#include "plugin/StandalonePluginState.h"
#include "plugin/TonvikAudioProcessor.h"

#include <gtest/gtest.h>

using tonvik::plugin::restorePluginState;
using tonvik::plugin::standalonePluginStateKey;
using tonvik::plugin::takePluginState;

namespace
{
float outputGainOf (TonvikAudioProcessor& processor)
{
    return processor.apvts.getRawParameterValue ("outputGain")->load();
}

void setOutputGain (TonvikAudioProcessor& processor, float decibels)
{
    auto* parameter = processor.apvts.getParameter ("outputGain");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (decibels));
}
} // namespace

TEST (StandalonePluginState, TakenOutOfTheSettingsOnlyWhenSaved)
{
    juce::TemporaryFile file (".settings");
    juce::PropertiesFile settings (file.getFile(), juce::PropertiesFile::Options());
    EXPECT_FALSE (takePluginState (settings).has_value()) << "a first start";

    for (const auto& text : { juce::String ("12.abc"), juce::String() })
    {
        settings.setValue (standalonePluginStateKey, text);
        EXPECT_EQ (takePluginState (settings), std::optional<juce::String> (text));
        EXPECT_FALSE (settings.containsKey (standalonePluginStateKey));
    }
}

TEST (StandalonePluginState, OnlyAStateThePluginTakesIsRestored)
{
    TonvikAudioProcessor saver;
    setOutputGain (saver, -12.0f);
    juce::MemoryBlock state;
    saver.getStateInformation (state);
    const auto valid = state.toBase64Encoding();
    const auto characters = valid.fromFirstOccurrenceOf (".", false, false);

    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("otherState"), foreign);

    TonvikAudioProcessor processor;
    setOutputGain (processor, -3.0f);

    // Counts the framework's decoder would believe, texts it cannot decode, a state refused.
    for (const auto& text : { "3000000000." + characters, "-1." + characters, "999999999999999999999." + characters,
                              "2147483648." + characters, "75497473." + characters, valid + "A", characters,
                              juce::String(), foreign.toBase64Encoding() })
    {
        SCOPED_TRACE (text.substring (0, 30));
        EXPECT_FALSE (restorePluginState (processor, text));
        EXPECT_FLOAT_EQ (outputGainOf (processor), -3.0f);
    }

    EXPECT_TRUE (restorePluginState (processor, valid));
    EXPECT_FLOAT_EQ (outputGainOf (processor), -12.0f);
}
