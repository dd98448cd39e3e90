#pragma once

// The global bypass: a 30 ms crossfade from the processed signal to the dry copy taken at
// the start of the block. OutputStage runs it last.

#include "engine/dsp/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tonvik::dsp
{
class BypassMix
{
public:
    void prepare (double sampleRate, bool bypassed);
    void setBlockTarget (bool bypassed) noexcept;

    /** Fully processed and settled: process leaves the buffer alone and reads no dry signal. */
    bool isSettledOnProcessed() const noexcept { return ! bypassMix.isSmoothing() && bypassMix.getTargetValue() >= 1.0f; }

    /** Fades the first `numChannels` channels towards `dry`. While not fully bypassed a
        non-finite dry sample counts as silence, so it never reaches the output. */
    void process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& dry,
                  int numSamples, int numChannels) noexcept;

private:
    LinearRamp bypassMix;
};
} // namespace tonvik::dsp
