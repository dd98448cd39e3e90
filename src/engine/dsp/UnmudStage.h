#pragma once

// UNMUD as the chain runs it: a per-channel unit for each of left and right and a linked
// two-channel unit, crossfaded by the channel-mode values (0 = Dual Mono, 1 = Sum to Mono).
// The chain calls prepare from prepareToPlay, setBlockParameters once per block, process after
// the equaliser, publishMeter once per block, and reset from releaseResources.

#include "engine/dsp/UnmudProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace tonvik::dsp
{
class UnmudStage
{
public:
    /** Raw parameter values; a missing one reads as the value named beside it. */
    struct Parameters
    {
        const std::atomic<float>* on = nullptr;          // "unmudOn", off
        const std::atomic<float>* threshold = nullptr;   // "unmudThresh", -6 dB
    };

    void prepare (double sampleRate, int maximumBlockSize, const Parameters& parameters);

    /** Hands "unmudOn" and "unmudThresh" to the three units. */
    void setBlockParameters() noexcept;

    /** Processes the first `numSamples` samples of the first `numChannels` (1 or 2) channels.
        `channelMode` holds one value per sample (0 = Dual Mono, 1 = Sum to Mono); null reads 0. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, const float* channelMode) noexcept;

    /** The block's largest reduction in dB (0..24) over the units that ran; 0 when none ran. */
    float getBlockReduction() const noexcept { return blockReduction; }

    /** Writes the block's reduction for the editor's meter, then moves the stamp. */
    void publishMeter (std::atomic<float>& meterDb, std::atomic<int>& meterStamp) const noexcept;

    void reset() noexcept;

    /** Blocks (or prepared-size chunks) in which the units ran since construction. */
    uint64_t getBlocksRun() const noexcept { return blocksRun; }

private:
    void processMono (juce::AudioBuffer<float>& buffer, int first, int numSamples) noexcept;
    void processStereo (juce::AudioBuffer<float>& buffer, int first, int numSamples, const float* channelMode) noexcept;
    void runUnitOnCopy (UnmudProcessor& unit, const juce::AudioBuffer<float>& buffer, int channel, int first,
                        int numSamples, bool sourceClear) noexcept;
    void noteReduction (const UnmudProcessor& unit) noexcept;
    /** Off, with every unit settled and no reduction left: nothing to run until it is on again.
        Remembered, so that a block at rest reads nothing of the units. */
    bool unitsAtRest (bool on) noexcept;

    Parameters params;
    // What the units were last given, so that an unchanged block writes nothing into them.
    bool handedOn = false;
    float handedThreshold = 0.0f;
    bool handed = false;
    bool atRest = false;
    std::array<UnmudProcessor, 3> units;
    juce::AudioBuffer<float> stereoScratch, monoScratch;
    float blockReduction = 0.0f;
    uint64_t blocksRun = 0;
};
} // namespace tonvik::dsp
