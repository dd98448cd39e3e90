/*
 * Holds peaks down with one gain envelope per channel that drops at once and recovers
 * exponentially, then clamps the result to the ceiling. clipMix fades between the input and the
 * clipped signal, so switching the mode to or from off does not jump. setBlockTargets aims the
 * ramps and process consumes them; blocks the stage would not change only advance the ramps.
 */
#include "engine/dsp/ClipStage.h"

#include <algorithm>
#include <cmath>

namespace tonvik::dsp
{
namespace
{
constexpr float clipRampSeconds = 0.023f;
} // namespace

// Share of the envelope kept per sample, from a time constant of 10 ms for aggro and 150 ms for
// any other mode: at 48 kHz exp (-1 / 480), about 0.9979, and exp (-1 / 7200), about 0.99986.
float ClipStage::releaseCoefficient (int mode, float sampleRate) noexcept
{
    const auto seconds = mode == aggro ? 0.01f : 0.15f;
    return std::exp (-1.0f / (std::max (1.0f, sampleRate) * seconds));
}

void ClipStage::prepare (double sampleRate, int mode)
{
    clipEnvelope = { 1.0, 1.0 };
    setRampLength (clipMix, sampleRate, (double) clipRampSeconds);

    const auto rate = (float) sampleRate;
    clipReleaseCoef = releaseCoefficient (mode, rate);
    clipLastMode = mode;
    clipLastRate = rate;

    clipMix.setCurrentAndTargetValue (mode != off ? 1.0f : 0.0f);
    setRampLength (clipRelease, sampleRate, (double) clipRampSeconds);
    clipRelease.setCurrentAndTargetValue (clipReleaseCoef);
}

void ClipStage::setBlockTargets (int mode, float blockSampleRate) noexcept
{
    setRampTarget (clipMix, mode != off ? 1.0f : 0.0f);

    // Recomputes the exponential only when the mode or rate has really changed; the new
    // coefficient is then approached by a ramp.
    if (mode != clipLastMode || std::abs (blockSampleRate - clipLastRate) > 0.5f)
    {
        clipReleaseCoef = releaseCoefficient (mode, blockSampleRate);
        setRampTarget (clipRelease, clipReleaseCoef);
        clipLastMode = mode;
        clipLastRate = blockSampleRate;
    }
}

bool ClipStage::isNeutralFor (const juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) const noexcept
{
    // With both envelopes at 1 as the samples see them and every sample at or below the
    // threshold, each sample leaves the stage unchanged and the envelopes stay there: r·1 + (1 − r)·1
    // is exact for a release coefficient r of at least 0.5.
    if ((float) clipEnvelope[0] != 1.0f || (float) clipEnvelope[1] != 1.0f)
        return false;

    // Checks both ends of the ramp, since the values still to come lie between them.
    if (std::min (clipRelease.getCurrentValue(), clipRelease.getTargetValue()) < 0.5f
        || std::max (clipRelease.getCurrentValue(), clipRelease.getTargetValue()) > 1.0f)
        return false;

    return ! scan (buffer.getArrayOfReadPointers(), numChannels, numSamples, threshold);
}

void ClipStage::process (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept
{
    if (clipMix.getCurrentValue() <= 0.0f && clipMix.getTargetValue() <= 0.0f)
    {
        // Off at both ends of the fade: the envelopes return to unity, so the stage does not come
        // back with an old gain reduction.
        clipEnvelope = { 1.0, 1.0 };
        clipMix.skip (numSamples);
        clipRelease.skip (numSamples);
        return;
    }

    const auto channels = std::min ({ numChannels, buffer.getNumChannels(), 2 });
    const auto samples = std::min (numSamples, buffer.getNumSamples());
    auto* const* data = buffer.getArrayOfWritePointers();

    if (skipsNeutralBlocks && isNeutralFor (buffer, samples, channels))
    {
        // The test compares as float, so the doubles may be a hair off 1; this makes them exact.
        clipEnvelope = { 1.0, 1.0 };
        clipMix.skip (numSamples);
        clipRelease.skip (numSamples);
        return;
    }

    ++blocksRun;
    auto envelope = clipEnvelope;

    for (int i = 0; i < samples; ++i)
    {
        const auto mix = clipMix.getNextValue();
        const auto release = clipRelease.getNextValue();

        for (int ch = 0; ch < channels; ++ch)
        {
            auto& x = data[ch][i];
            auto& e = envelope[(size_t) ch];
            const auto magnitude = std::abs (x);
            const auto t = magnitude > threshold ? threshold / magnitude : 1.0f;

            // A lower gain is taken at once, a higher one approached slowly: from e = 0.5 with t =
            // 1 and a release of 0.998 the next value is 0.501.
            e = t < e ? t : release * e + (1.0 - release) * t;

            const auto y = std::clamp ((float) e * x, -ceiling, ceiling);
            // Only y is clamped, so during a fade part of the unclipped input still comes through;
            // at a mix of 0.5 the output is halfway between the two.
            x = x + (y - x) * mix;
        }
    }

    clipEnvelope = envelope;
}
} // namespace tonvik::dsp
