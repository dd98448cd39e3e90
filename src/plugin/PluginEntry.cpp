#include "plugin/TonvikAudioProcessor.h"

// In an Audio Unit build JUCE's wrapper exports JuceAUFactory and, from the AU
// export prefix "tonvikAU" set in the build, tonvikAUFactory returning the same factory.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TonvikAudioProcessor();
}
