// The plug-in's state in the Standalone app's settings is base-64 text that the framework's
// decoder reads by the count in front of it; a count no state can have is dropped first.
#include "plugin/StandalonePluginState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

using tonvik::plugin::dropUndecodablePluginState;
using tonvik::plugin::standalonePluginStateKey;

TEST (StandalonePluginState, ATextTheFrameworkCannotDecodeSafelyIsDroppedAValidOneKept)
{
    juce::TemporaryFile file (".settings");
    juce::PropertiesFile settings (file.getFile(), juce::PropertiesFile::Options());
    EXPECT_FALSE (dropUndecodablePluginState (settings)) << "no state, nothing to drop";

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("tonvikState"), state);
    const auto valid = state.toBase64Encoding();
    const auto characters = valid.fromFirstOccurrenceOf (".", false, false);

    for (const auto& text : { "3000000000." + characters, "-1." + characters, "999999999999999999999." + characters,
                              "2147483648." + characters, "75497473." + characters, valid + "A", characters,
                              juce::String() })
    {
        SCOPED_TRACE (text.substring (0, 30));
        settings.setValue (standalonePluginStateKey, text);
        EXPECT_TRUE (dropUndecodablePluginState (settings));
        EXPECT_FALSE (settings.containsKey (standalonePluginStateKey));
    }

    settings.setValue (standalonePluginStateKey, valid);
    EXPECT_FALSE (dropUndecodablePluginState (settings));
    juce::MemoryBlock read;
    ASSERT_TRUE (read.fromBase64Encoding (settings.getValue (standalonePluginStateKey)));
    EXPECT_EQ (read, state);
}
