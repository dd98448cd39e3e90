#pragma once

// Parameter settings shared by the benchmark rows.
#include "resources/FactoryIRs.h"
#include "plugin/TonvikAudioProcessor.h"

namespace tonvik::bench
{
inline int factoryIndexOf (const juce::String& name)
{
    for (const auto& ir : getFactoryIRs())
        if (ir.name == name)
            return ir.index;
    return 1;
}

inline void setPlain (TonvikAudioProcessor& p, const char* id, float value)
{
    if (auto* param = p.apvts.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** The Default preset, as a new instance loads it. */
inline bool applyDefaultPreset (TonvikAudioProcessor& p)
{
    return p.presetManager != nullptr
        && p.presetManager->loadPresetFile (p.presetManager->resolvePresetFile ("Factory/Default"));
}

/** The Default preset's cab 1 alone; every other stage off or neutral. */
inline void applyOneCab (TonvikAudioProcessor& p)
{
    applyDefaultPreset (p);
    setPlain (p, "cab1On", 1.0f);
    setPlain (p, "cab2On", 0.0f);
    setPlain (p, "shortRoomMix", 0.0f);
    setPlain (p, "cabEqBypass", 1.0f);
    setPlain (p, "unmudOn", 0.0f);
    setPlain (p, "push", 0.0f);
    setPlain (p, "size", 0.0f);
    setPlain (p, "outputGain", 0.0f);
    setPlain (p, "clipMode", 0.0f);
}

/** applyOneCab with the Default preset's cab 2 on as well, the blend at `blend`: at 0 cab 2 is
    silent and only keeps its convolution history. */
inline void applyTwoCabs (TonvikAudioProcessor& p, float blend)
{
    applyOneCab (p);
    setPlain (p, "cab2On", 1.0f);
    setPlain (p, "cabBlend", blend);
}

/** The Default preset with both cabs off. */
inline void applyNoCabs (TonvikAudioProcessor& p)
{
    applyDefaultPreset (p);
    setPlain (p, "cab1On", 0.0f);
    setPlain (p, "cab2On", 0.0f);
}

/** The factory index of the Default preset's cab 1. */
inline int defaultCab1Index()
{
    TonvikAudioProcessor p;
    applyDefaultPreset (p);
    return p.snapshotCabParams().cab1Index;
}
} // namespace tonvik::bench
