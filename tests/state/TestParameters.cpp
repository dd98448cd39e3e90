#include "TestParameters.h"

namespace tonvik::test
{
namespace
{
using Range = juce::NormalisableRange<float>;

float roundHalfAway (float v) { return (float) std::round ((double) v); }

Range cutoffRange (float start, float end, float offValue, bool offBelow)
{
    // Linear travel is enough here; what matters is the legal-value snapping.
    return Range (start, end,
                  [] (float s, float e, float x) { return s + (e - s) * juce::jlimit (0.0f, 1.0f, x); },
                  [] (float s, float e, float v) { return juce::jlimit (0.0f, 1.0f, (v - s) / (e - s)); },
                  [offValue, offBelow] (float, float, float v)
                  {
                      const auto r = roundHalfAway (v);
                      if (offBelow)
                          return r < 10.0f ? offValue : juce::jmin (r, 20000.0f);
                      return r > 20000.0f ? offValue : juce::jmax (r, 10.0f);
                  });
}

std::unique_ptr<juce::AudioParameterFloat> floatParam (const char* id, float lo, float hi, float step, float def)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, id, Range (lo, hi, step), def);
}

std::unique_ptr<juce::AudioParameterBool> boolParam (const char* id, bool def)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, id, def);
}

juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (boolParam ("bypassOn", false));
    layout.add (floatParam ("outputGain", -24.0f, 24.0f, 0.0f, 0.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "clipMode", 0 }, "clipMode",
                                                              juce::StringArray { "OFF", "SAFE", "AGGRO" }, 1));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "monoStereoMode", 0 }, "monoStereoMode",
                                                              juce::StringArray { "Dual Mono", "Sum to Mono" }, 0));
    layout.add (floatParam ("push", 0.0f, 100.0f, 0.0f, 0.0f));
    layout.add (floatParam ("size", 0.0f, 100.0f, 0.0f, 0.0f));
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "cab1Index", 0 }, "cab1Index", 1, 25, 1));
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "cab2Index", 0 }, "cab2Index", 1, 25, 10));
    for (const auto* cab : { "cab1", "cab2" })
    {
        const juce::String c (cab);
        layout.add (boolParam ((c + "On").toRawUTF8(), true));
        layout.add (boolParam ((c + "PhaseFlip").toRawUTF8(), false));
        layout.add (floatParam ((c + "Vol").toRawUTF8(), -60.0f, 10.0f, 0.1f, 0.0f));
        layout.add (floatParam ((c + "Delay").toRawUTF8(), 0.0f, 2.0f, 0.001f, 0.0f));
    }
    layout.add (floatParam ("cabBlend", 0.0f, 1.0f, 0.01f, 0.0f));
    layout.add (floatParam ("shortRoomMix", 0.0f, 1.0f, 0.01f, 0.0f));
    layout.add (boolParam ("unmudOn", false));
    layout.add (floatParam ("unmudThresh", -48.0f, 0.0f, 0.1f, -6.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "cabEqHPF", 0 }, "cabEqHPF",
                                                             cutoffRange (0.0f, 20000.0f, 0.0f, true), 80.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "cabEqLPF", 0 }, "cabEqLPF",
                                                             cutoffRange (10.0f, 20001.0f, 20001.0f, false), 9000.0f));
    for (const auto* band : { "eq60", "eq125", "eq250", "eq500", "eq1k", "eq2k", "eq4k", "eq8k" })
        layout.add (floatParam (band, -12.0f, 12.0f, 0.1f, 0.0f));
    layout.add (boolParam ("cabEqBypass", true));
    return layout;
}
} // namespace

ParameterHost::ParameterHost()
    : BareProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "tonvikParams", makeLayout())
{
}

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
