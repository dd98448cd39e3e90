#pragma once

// The cab equaliser: high-pass, eight bells, low-pass, with a crossfaded "EQ Bypass".
// The chain calls prepare from prepareToPlay, setBlockTargets once per block before the cabs,
// process on the (at most two) processed channels after the room, and reset from releaseResources.
// While bypassed and settled the filters do not run; leaving bypass starts them clean.

#include "engine/dsp/BellBands.h"
#include "engine/dsp/CutoffFilters.h"
#include "engine/dsp/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace tonvik::dsp
{
class CabEqualiser
{
public:
    /** Raw parameter values; a missing one reads as the value named beside it. */
    struct Parameters
    {
        const std::atomic<float>* highPass = nullptr;   // "cabEqHPF", 80 Hz
        const std::atomic<float>* lowPass = nullptr;    // "cabEqLPF", 9000 Hz
        const std::atomic<float>* bypass = nullptr;     // "cabEqBypass", off
        BellBands::GainParameters bands {};             // "eq60" ... "eq8k", 0 dB
    };

    void prepare (double sampleRate, int maximumBlockSize, const Parameters& parameters);

    /** Sets the target of the bypass crossfade (23 ms) from "cabEqBypass". */
    void setBlockTargets (double blockSampleRate) noexcept;

    /** Equalises the first `numSamples` samples of the first `numChannels` (1 or 2) channels in
        place. `hostSampleRate` is the rate the bells are designed for. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, double hostSampleRate) noexcept;

    /** Clears every filter state; ramps and coefficients stay. */
    void reset() noexcept;

    /** With false, the filters also run while bypassed (on a copy): the reference the skip is
        measured against. */
    void setSkipsInaudibleWork (bool shouldSkip) noexcept { skipsInaudibleWork = shouldSkip; }

    /** Blocks (or prepared-size chunks) in which the filters ran since construction. */
    uint64_t getBlocksFiltered() const noexcept { return blocksFiltered; }

    /** Asks for the bells to be re-checked at the next sub-block; safe from any thread. */
    void markParametersChanged() noexcept { parametersChanged.store (true); }

private:
    void processChunk (juce::AudioBuffer<float>& buffer, int first, int numSamples, int numChannels, double hostSampleRate) noexcept;
    void equalise (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, double hostSampleRate) noexcept;
    void copyToScratch (juce::AudioBuffer<float>& scratch, const juce::AudioBuffer<float>& buffer,
                        int first, int numSamples, int numChannels) noexcept;
    float bypassTarget() const noexcept;

    Parameters params;
    CutoffFilters cutoffFilters;
    BellBands bands;
    LinearRamp eqMix;
    bool eqMixInitialised = false;
    bool filtersIdle = true;
    bool skipsInaudibleWork = true;
    uint64_t blocksFiltered = 0;
    bool prepared = false;
    std::atomic<bool> parametersChanged { true };
    juce::AudioBuffer<float> stereoScratch, monoScratch;
};
} // namespace tonvik::dsp
