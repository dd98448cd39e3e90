#pragma once

// The clip stage ("Limiter Mode" "OFF", "SAFE", "AGGRO"): an instant-attack gain with a release
// of 150 ms (SAFE) or 10 ms (AGGRO) that holds every sample below -0.01 dBFS; "OFF" fades the
// stage out over 23 ms. OutputStage calls setBlockTargets once per block and process after the
// sanitiser.

#include "engine/dsp/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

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

private:
    static float releaseCoefficient (int mode, float sampleRate) noexcept;

    std::array<float, 2> clipEnvelope { 1.0f, 1.0f };
    float clipReleaseCoef = 0.0f;
    int clipLastMode = safe;
    float clipLastRate = 0.0f;
    LinearRamp clipMix, clipRelease;
};
} // namespace tonvik::dsp
