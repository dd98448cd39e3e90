#pragma once

#include <juce_dsp/juce_dsp.h>

/** One channel's cab chain: two convolver slots, delay, level, polarity, blend and room. */
class CabEngine
{
public:
    CabEngine() = default;

    JUCE_DECLARE_NON_COPYABLE (CabEngine)
};
