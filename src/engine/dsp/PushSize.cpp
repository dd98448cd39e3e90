/*
 * Drives the signal through two saturating steps for PUSH, then adds low-band saturation and peak
 * filters for SIZE. skipsBlock reads the parameters, sets the ramp targets and records which
 * halves are active; process relies on those flags, and applyTrim on the trim target set there, so
 * skipsBlock has to run first in a block. Gains are worked out at the start of a block and again
 * per sample only while their ramp moves. The filters are designed once, in prepare.
 */
#include "engine/dsp/PushSize.h"

#include "engine/RawParameter.h"
#include "engine/dsp/Saturation.h"

#include <algorithm>
#include <cmath>

namespace tonvik::dsp
{
namespace
{
constexpr float pushSizeRampSeconds = 0.02f;
// At or below this PUSH amount the saturators are left out and the output gain alone applies.
constexpr float tiny = 0.00001f;

float trimDbFor (float sizeAmount) noexcept
{
    // The amount ends at 0.5, so the deepest trim is -0.75 dB, a gain of about 0.917.
    return -1.5f * sizeAmount;
}

// Peaking section whose gain at the centre is a squared, hence the division by 40 in the callers:
// for 16 dB, a is 2.51 and the centre gain 6.31.
void setPeak (DoubleBiquad& filter, double fs, double frequency, double q, double a) noexcept
{
    const auto w = juce::MathConstants<double>::twoPi * std::max (frequency, 2.0) / fs;
    const auto alpha = std::sin (w) / (2.0 * q);
    const auto k = -2.0 * std::cos (w);

    filter.setCoefficients (1.0 + alpha * a, k, 1.0 - alpha * a, 1.0 + alpha / a, k, 1.0 - alpha / a);
}

// Butterworth low-pass by the bilinear transform, with unity gain at 0 Hz. The frequency must lie
// between 0 and half the sample rate, or the tangent loses its meaning.
void setLowPass (DoubleBiquad& filter, double fs, double frequency) noexcept
{
    const auto n = 1.0 / std::tan (juce::MathConstants<double>::pi * frequency / fs);
    const auto u = 1.0 / (1.0 + std::sqrt (2.0) * n + n * n);

    filter.setCoefficients (u, 2.0 * u, u, 1.0, 2.0 * u * (1.0 - n * n), u * (1.0 - std::sqrt (2.0) * n + n * n));
}
} // namespace

float PushSize::pushTarget() const noexcept
{
    return std::clamp (readRaw (params.push, 0.0f) / 100.0f, 0.0f, 1.0f);
}

float PushSize::sizeTarget() const noexcept
{
    // Halved, so SIZE at 100 % gives 0.5; the blends and gains derived from it in process stop
    // halfway.
    return std::clamp (readRaw (params.size, 0.0f) / 100.0f, 0.0f, 1.0f) * 0.5f;
}

void PushSize::prepare (double sampleRate, const Parameters& parameters)
{
    params = parameters;

    for (auto* ramp : { &pushRamp, &sizeRamp, &sizeTrim })
        setRampLength (*ramp, sampleRate, (double) pushSizeRampSeconds);

    const auto s = sizeTarget();
    pushRamp.setCurrentAndTargetValue (pushTarget());
    sizeRamp.setCurrentAndTargetValue (s);
    sizeTrim.setCurrentAndTargetValue (trimFromDb (trimDbFor (s)));

    // Keeps the centres below half the sample rate: at 8 kHz the 5 kHz peak moves to 3600 Hz.
    const auto highest = 0.45 * sampleRate;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto c = (size_t) ch;
        setPeak (sizePeak71[c], sampleRate, std::min (highest, 71.0), 0.3, std::pow (10.0, 16.0 / 40.0));
        setPeak (sizePeak5k[c], sampleRate, std::min (highest, 5000.0), 0.3, std::pow (10.0, 12.0 / 40.0));
        setLowPass (sizeLowpass150[c], sampleRate, std::min (highest, 150.0));
        setPeak (sizePeak65[c], sampleRate, std::min (highest, 65.0), 0.5, std::pow (10.0, 12.0 / 40.0));
        resetSizeFilters (ch);
    }
}

void PushSize::resetSizeFilters (int channel) noexcept
{
    for (auto* filters : { &sizeLowpass150, &sizePeak65, &sizePeak71, &sizePeak5k })
        (*filters)[(size_t) channel].reset();
}

bool PushSize::skipsBlock (int numSamples) noexcept
{
    const auto pTarget = pushTarget();
    const auto sTarget = sizeTarget();
    setRampTarget (pushRamp, pTarget);
    setRampTarget (sizeRamp, sTarget);
    setRampTarget (sizeTrim, trimFromDb (trimDbFor (sTarget)));

    // The target alone is not enough: after a knob returns to 0 the ramp is still on its way down,
    // and skipping then would cut the fade short.
    pushActive = pTarget > 0.0f || pushRamp.getCurrentValue() > 0.0f || pushRamp.isSmoothing();
    sizeActive = sTarget > 0.0f || sizeRamp.getCurrentValue() > 0.0f || sizeRamp.isSmoothing();
    if (pushActive || sizeActive)
        return false;

    pushRamp.skip (numSamples);
    sizeRamp.setCurrentAndTargetValue (sizeRamp.getTargetValue());
    return true;
}

void PushSize::process (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept
{
    // Taken once, before the loop: a ramp stops smoothing on the very step that reaches its
    // target, and asking again per sample would leave the gains one step short of it.
    const auto pushRamping = pushRamp.isSmoothing();
    const auto sizeRamping = sizeRamp.isSmoothing();

    ++blocksRun;

    const auto channels = std::min ({ numChannels, buffer.getNumChannels(), 2 });
    const auto samples = std::min (numSamples, buffer.getNumSamples());
    auto* const* data = buffer.getArrayOfWritePointers();

    // The drive rises with the square of the amount. At full PUSH the first step is driven by 30
    // dB (31.6), the second by 30 - 6 = 24 dB (15.8), and the result is lowered by 6 + 7 = 13 dB
    // (0.224).
    const auto driveFor = [] (float p) { return std::pow (10.0f, 30.0f * p * p / 20.0f); };
    const auto interStageFor = [] (float p) { return std::pow (10.0f, -6.0f * p / 20.0f); };
    const auto outputFor = [] (float p) { return std::pow (10.0f, -7.0f * p / 20.0f); };
    const auto lowDriveFor = [] (float s) { return std::clamp (1.05f * s, 0.0f, 1.0f); };

    const auto p0 = std::clamp (pushRamp.getCurrentValue(), 0.0f, 1.0f);
    auto drive = driveFor (p0);
    auto interStage = interStageFor (p0);
    auto outputGain = outputFor (p0);

    // At the largest amount, 0.5, q is 0.525, the low band is boosted by 6.3 dB (2.07) before
    // saturation, and the level falls by 5.5 dB (0.53).
    const auto s0 = sizeRamp.getCurrentValue();
    auto q = lowDriveFor (s0);
    auto lowBoost = std::pow (10.0f, 12.0f * q / 20.0f);
    auto level = std::pow (10.0f, -11.0f * std::clamp (s0, 0.0f, 1.0f) / 20.0f);

    for (int i = 0; i < samples; ++i)
    {
        auto p = pushRamping ? pushRamp.getNextValue() : pushRamp.getCurrentValue();
        const auto s = sizeRamping ? sizeRamp.getNextValue() : sizeRamp.getCurrentValue();

        if (pushActive)
        {
            p = std::clamp (p, 0.0f, 1.0f);

            if (pushRamping)
            {
                outputGain = outputFor (p);
                // Below the limit just the output gain is used, so the two drive gains may keep
                // their old values.
                if (p > tiny)
                {
                    drive = driveFor (p);
                    interStage = interStageFor (p);
                }
            }

            for (int ch = 0; ch < channels; ++ch)
            {
                auto& x = data[ch][i];

                if (p > tiny)
                {
                    const auto first = softSaturate (std::clamp (drive * x, -2.6f, 2.6f));
                    const auto second = softSaturate (std::clamp (drive * interStage * first, -2.6f, 2.6f));
                    x = second * interStage * outputGain;
                }
                else
                {
                    x = x * outputGain;
                }
            }
        }

        if (sizeActive)
        {
            if (sizeRamping)
            {
                q = lowDriveFor (s);
                lowBoost = std::pow (10.0f, 12.0f * q / 20.0f);
                level = std::pow (10.0f, -11.0f * std::clamp (s, 0.0f, 1.0f) / 20.0f);
            }

            const auto blend = std::clamp (s, 0.0f, 1.0f);

            for (int ch = 0; ch < channels; ++ch)
            {
                auto& x = data[ch][i];
                const auto c = (size_t) ch;

                const auto yA = (float) sizeLowpass150[c].process (x);
                // Splits off the low band, replaces the fraction q of it with its saturated form
                // and adds the rest back. The subtraction and addition of yA round in float, so
                // shortening them to x would change the last bits.
                const auto v = (x - yA) + yA + (softSaturate (std::clamp (lowBoost * yA, -3.0f, 3.0f)) - yA) * q;
                const auto yB = (float) sizePeak65[c].process (v);
                const auto w = v + (yB - v) * blend;
                // The two peaks run in series at full strength; the blend on the next line sets
                // how much of them is heard.
                const auto yD = (float) sizePeak5k[c].process (sizePeak71[c].process (w));
                x = level * (w + (yD - w) * blend);
            }
        }
    }

    // A non-finite sample poisons the SIZE filters for good: start that channel's set afresh.
    if (sizeActive && samples > 0)
        for (int ch = 0; ch < channels; ++ch)
            if (! std::isfinite (data[ch][samples - 1]))
                resetSizeFilters (ch);
}

void PushSize::applyTrim (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept
{
    const auto channels = std::min ({ numChannels, buffer.getNumChannels(), 2 });
    const auto samples = std::min (numSamples, buffer.getNumSamples());

    // At SIZE 0 the settled trim is exactly 1 and the samples stay untouched. While it ramps, both
    // channels share one gain per sample.
    if (sizeTrim.isSmoothing())
    {
        auto* const* data = buffer.getArrayOfWritePointers();

        for (int i = 0; i < samples; ++i)
        {
            const auto g = sizeTrim.getNextValue();
            for (int ch = 0; ch < channels; ++ch)
                data[ch][i] *= g;
        }
    }
    else if (sizeTrim.getCurrentValue() != 1.0f)
    {
        for (int ch = 0; ch < channels; ++ch)
            buffer.applyGain (ch, 0, samples, sizeTrim.getCurrentValue());
    }
}
} // namespace tonvik::dsp
