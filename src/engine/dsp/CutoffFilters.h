#pragma once

// The equaliser's high-pass and low-pass stage. CabEqualiser calls setCutoffs once per block
// and process for the high-pass before and the low-pass after the bells of each sub-block.

#include "engine/dsp/LinearRamp.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

namespace tonvik::dsp
{
class CutoffFilters
{
public:
    enum class Kind { highPass, lowPass };

    /** Prepares the four filters at `sampleRate` and settles every ramp on the given cutoffs. */
    void prepare (double sampleRate, float highPassHz, float lowPassHz);

    /** Sets the cutoff and on/off targets. A high-pass below 10 Hz and a low-pass above 20 kHz
        (after rounding to whole hertz) are off: their stage fades to the unfiltered signal. */
    void setCutoffs (float highPassHz, float lowPassHz) noexcept;

    /** Runs one stage over samples [first, first + length) of the first `numChannels` channels. */
    void process (juce::AudioBuffer<float>& buffer, int first, int length, int numChannels, Kind kind) noexcept;

    /** Settles every ramp on its target and clears the filter states, for a start after a pause. */
    void restart() noexcept;

    /** Clears the filter states; cutoffs and ramps stay. */
    void reset() noexcept;

private:
    using Filter = juce::dsp::StateVariableTPTFilter<float>;

    float sampleRate = 48000.0f;
    std::uint8_t updatePhase = 0;
    std::array<Filter, 2> highPass, lowPass;
    LinearRamp highPassCutoff, lowPassCutoff, highPassOn, lowPassOn;
};
} // namespace tonvik::dsp
