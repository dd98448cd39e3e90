#pragma once

// The clip stage ("Limiter Mode" "OFF", "SAFE", "AGGRO"): an instant-attack gain with a release
// of 150 ms (SAFE) or 10 ms (AGGRO) that holds every sample below -0.01 dBFS; "OFF" fades the
// stage out over 23 ms. A block it would leave unchanged (envelopes at rest, every sample below
// the threshold) is not run. OutputStage calls setBlockTargets once per block and process after the
// sanitiser.

#include "engine/dsp/LinearRamp.h"
#include "engine/dsp/ThresholdScan.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace tonvik::dsp
{
class ClipStage
{
public:
    enum Mode { off = 0, safe = 1, aggro = 2 };

    static constexpr float threshold = 0.99884939f; // -0.01 dBFS
    static constexpr float ceiling = 0.99965465f;   // -0.003 dBFS

    void prepare (double sampleRate, int mode);
    void setBlockTargets (int mode, float blockSampleRate) noexcept;
    void process (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept;

    /** With false, the stage also runs on blocks it leaves unchanged. */
    void setSkipsNeutralBlocks (bool shouldSkip) noexcept { skipsNeutralBlocks = shouldSkip; }

    /** Blocks in which the stage worked on the samples since construction. */
    uint64_t getBlocksRun() const noexcept { return blocksRun; }

private:
    bool isNeutralFor (const juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) const noexcept;
    static float releaseCoefficient (int mode, float sampleRate) noexcept;

    // In double: the last steps of a float release towards 1 round away, and the gain stalls
    // some 0.002 dB short of unity for good.
    std::array<double, 2> clipEnvelope { 1.0, 1.0 };
    float clipReleaseCoef = 0.0f;
    int clipLastMode = safe;
    float clipLastRate = 0.0f;
    LinearRamp clipMix, clipRelease;
    uint64_t blocksRun = 0;
    bool skipsNeutralBlocks = true;
    MagnitudeScan scan = widestMagnitudeScan();
};
} // namespace tonvik::dsp
