#include "engine/ParameterLayout.h"

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypassOn", 0 }, "Bypass", false));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "shortRoomMix", 0 }, "Room",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f), 0.0f));
    return layout;
}
