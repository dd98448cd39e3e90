#pragma once

// The last stages of the chain, in order: cab make-up gain, PUSH and SIZE, output gain, sample
// sanitiser, SIZE trim, clip stage and the global bypass crossfade. The chain calls prepare at
// the end of prepareToPlay, setBlockTargets right after taking the dry copy, and process last.

#include "engine/dsp/BypassMix.h"
#include "engine/dsp/ClipStage.h"
#include "engine/dsp/LinearRamp.h"
#include "engine/dsp/Pow10Cache.h"
#include "engine/dsp/PushSize.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace tonvik::dsp
{
class OutputStage
{
public:
    /** Raw parameter values; a missing one reads as the value named beside it. */
    struct Parameters
    {
        const std::atomic<float>* push = nullptr;        // "push", 0 %
        const std::atomic<float>* size = nullptr;        // "size", 0 %
        const std::atomic<float>* outputGain = nullptr;  // "outputGain", 0 dB
        const std::atomic<float>* clipMode = nullptr;    // "clipMode", 1 ("SAFE")
        const std::atomic<float>* bypass = nullptr;      // "bypassOn", off
        const std::atomic<float>* cab1On = nullptr;      // "cab1On", off
        const std::atomic<float>* cab2On = nullptr;      // "cab2On", off
    };

    /** The cab make-up gain, 10^(8.1/20), applied in full while any cab is on. */
    static constexpr float makeupGainMax = 2.5409729f;

    void prepare (double sampleRate, const Parameters& parameters);

    /** Output gain, bypass and clip-mode targets for the coming block. */
    void setBlockTargets (double blockSampleRate) noexcept;

    /** False while the bypass crossfade is settled on the processed signal: the coming
        process call then reads nothing of `dry`. Valid after setBlockTargets. */
    bool needsDryCopy() const noexcept { return ! bypass.isSettledOnProcessed(); }

    /** With false, the clip stage also runs on blocks it leaves unchanged. */
    void setSkipsInaudibleWork (bool shouldSkip) noexcept { clip.setSkipsNeutralBlocks (shouldSkip); }

    uint64_t getPushSizeBlocksRun() const noexcept { return pushSize.getBlocksRun(); }
    uint64_t getClipBlocksRun() const noexcept { return clip.getBlocksRun(); }

    /** Runs every stage over the first `numSamples` samples of the first `numChannels` (1 or 2)
        channels. `cabsOn` is the sum of the two cab on ramps (0 = both off); `dry` is the
        block's input as it arrived. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, float cabsOn,
                  const juce::AudioBuffer<float>& dry) noexcept;

private:
    int clipModeValue() const noexcept;
    float outputGainValue() noexcept;
    static void applyBlockRamp (LinearRamp& ramp, juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept;

    Parameters params;
    Pow10Cache outputGainFromDb;
    LinearRamp makeupGain, outputGainRamp;
    PushSize pushSize;
    ClipStage clip;
    BypassMix bypass;
};
} // namespace tonvik::dsp
