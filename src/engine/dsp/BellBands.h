#pragma once

// The equaliser's eight bells. CabEqualiser calls updateCoefficients at the start of every
// 64-sample sub-block, then processStereo or processMono over that sub-block.

#include "engine/dsp/DoubleBiquad.h"
#include "engine/dsp/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace tonvik::dsp
{
class BellBands
{
public:
    static constexpr int numBands = 8;
    static constexpr std::array<float, numBands> frequencies { 60.0f, 125.0f, 250.0f, 500.0f,
                                                                1000.0f, 2000.0f, 4000.0f, 8000.0f };

    /** Raw gain parameters in dB, band 0 (60 Hz) to band 7 (8 kHz); a missing one reads 0 dB. */
    using GainParameters = std::array<const std::atomic<float>*, numBands>;

    /** Sets every filter to identity and every gain ramp on its parameter; the next
        updateCoefficients designs every band. */
    void prepare (double sampleRate, const GainParameters& gains);

    /** Advances the band gains by `numSamples` and redesigns the bands that moved more than
        0.02 dB. `hostSampleRate` <= 0 designs at 48 kHz. `forceUpdate` is exchanged with false
        when set (unless the rate changed) and forces one pass over the bands. */
    void updateCoefficients (int numSamples, double hostSampleRate, std::atomic<bool>& forceUpdate) noexcept;

    void processStereo (juce::AudioBuffer<float>& buffer, int first, int length) noexcept;
    void processMono (juce::AudioBuffer<float>& buffer, int first, int length) noexcept;

    /** Settles every gain on its parameter, clears the filter states and has the next
        updateCoefficients design every band, for a start after a pause. */
    void restart() noexcept;

    /** Number of bell designs since construction. */
    uint64_t getDesignCount() const noexcept { return designCount; }

    /** Clears the states of all 24 filters; coefficients and gains stay. */
    void reset() noexcept;

    /** The bell's coefficients (b0, b1, b2, a0, a1, a2) for band `band` at `gainDb`. A band whose
        centre lies at or above 0.49 × rate, where no bell fits below Nyquist, is left flat. */
    static std::array<float, 6> designBell (int band, float gainDb, float rate) noexcept;

private:
    using Filter = DoubleBiquad;

    static void runChain (std::array<Filter, numBands>& chain, float* samples, int length) noexcept;

    GainParameters gainParameters {};
    std::array<std::array<Filter, numBands>, 2> stereoChains;
    std::array<Filter, numBands> monoChain;
    std::array<LinearRamp, numBands> bandGain;
    std::array<float, numBands> lastBandTarget {};
    std::array<float, numBands> designedGain {};
    double designRate = 0.0;
    bool designPending = false;
    uint64_t designCount = 0;
};
} // namespace tonvik::dsp
