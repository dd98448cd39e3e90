/*
 * Hosts the plug-in's parameter layout in a processor and converts between plain values and the
 * normalised 0 to 1 values the parameters hold. Tests set and read parameters by ID, or take all
 * values at once.
 */
#include "TestParameters.h"

#include "engine/ParameterLayout.h"

namespace tonvik::test
{
ParameterHost::ParameterHost()
    : BareProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "tonvikParams", createParameterLayout())
{
}

// The ID must exist in the layout. The conversion uses the parameter's own range.
float ParameterHost::plain (const juce::String& id) const
{
    auto* p = apvts.getParameter (id);
    jassert (p != nullptr);
    return p->convertFrom0to1 (p->getValue());
}

void ParameterHost::set (const juce::String& id, float plainValue)
{
    auto* p = apvts.getParameter (id);
    jassert (p != nullptr);
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

// Values follow getParameters(), so an index means the same parameter in two snapshots of one
// host.
juce::Array<float> ParameterHost::snapshot() const
{
    juce::Array<float> values;
    for (auto* p : getParameters())
        values.add (p->getValue());
    return values;
}

juce::StringArray layoutOrder()
{
    return { "bypassOn", "outputGain", "clipMode", "monoStereoMode", "push", "size",
             "cab1Index", "cab2Index", "cab1On", "cab1PhaseFlip", "cab1Vol", "cab1Delay",
             "cab2On", "cab2PhaseFlip", "cab2Vol", "cab2Delay", "cabBlend", "shortRoomMix",
             "unmudOn", "unmudThresh", "cabEqHPF", "cabEqLPF",
             "eq60", "eq125", "eq250", "eq500", "eq1k", "eq2k", "eq4k", "eq8k", "cabEqBypass" };
}
} // namespace tonvik::test
