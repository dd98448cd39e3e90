#pragma once

// PUSH (a two-stage soft saturator with rising drive) and SIZE (low-band saturation and three
// resonant peaks blended in), with SIZE's trim gain. OutputStage runs process after the make-up
// gain and applyTrim after the sanitiser.

#include "engine/dsp/DoubleBiquad.h"
#include "engine/dsp/LinearRamp.h"
#include "engine/dsp/Pow10Cache.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace tonvik::dsp
{
class PushSize
{
public:
    /** Raw parameter values in percent; a missing one reads 0. */
    struct Parameters
    {
        const std::atomic<float>* push = nullptr;   // "push"
        const std::atomic<float>* size = nullptr;   // "size"
    };

    /** Settles the ramps on the parameters, designs the SIZE filters and clears them. */
    void prepare (double sampleRate, const Parameters& parameters);

    /** Once per block, first: sets the block's targets. True while PUSH and SIZE are at 0 and
        settled: their ramps move on by `numSamples` and the block is to be left as it is. */
    bool skipsBlock (int numSamples) noexcept;

    /** For a block that skipsBlock did not skip: PUSH then SIZE over the first `numSamples`
        samples of the first `numChannels` (1 or 2) channels. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept;

    /** SIZE's trim, 10^(−1.5 × amount / 20), where amount is half the SIZE fraction. */
    void applyTrim (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept;

    /** Blocks in which PUSH or SIZE worked on the samples since construction. */
    uint64_t getBlocksRun() const noexcept { return blocksRun; }

private:
    float pushTarget() const noexcept;
    float sizeTarget() const noexcept;
    void resetSizeFilters (int channel) noexcept;

    Parameters params;
    Pow10Cache trimFromDb;
    LinearRamp pushRamp, sizeRamp, sizeTrim;
    std::array<DoubleBiquad, 2> sizeLowpass150, sizePeak65, sizePeak71, sizePeak5k;
    bool pushActive = false, sizeActive = false; // in this block, set by skipsBlock
    uint64_t blocksRun = 0;
};
} // namespace tonvik::dsp
