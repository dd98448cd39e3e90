/*
 * Turns raw parameters into ramped gains and passes the finished block through the closing stages
 * in place. setBlockTargets reads the parameters for output gain, bypass and clip mode, while
 * process sets the make-up target from the cab level and lets PushSize read its own. While the
 * gains rest, one combined pass replaces the separate ones.
 */
#include "engine/dsp/OutputStage.h"

#include "engine/RawParameter.h"
#include "engine/dsp/SampleSanitiser.h"

#include <algorithm>
#include <cmath>

namespace tonvik::dsp
{
int OutputStage::clipModeValue() const noexcept
{
    return (int) readRaw (params.clipMode, (float) ClipStage::safe);
}

float OutputStage::outputGainValue() noexcept
{
    const auto db = readRaw (params.outputGain, 0.0f);
    // At -100 dB or less the gain is exactly 0, where the formula would still give 0.00001.
    return db > -100.0f ? outputGainFromDb (db) : 0.0f;
}

void OutputStage::prepare (double sampleRate, const Parameters& parameters)
{
    params = parameters;

    // The float 0.02f widens to slightly less than 0.02, and the step count is floored: 959 steps
    // at 48 kHz, not 960.
    setRampLength (outputGainRamp, sampleRate, (double) 0.02f);
    pushSize.prepare (sampleRate, { params.push, params.size });

    const auto anyCabOn = readSwitch (params.cab1On, false) || readSwitch (params.cab2On, false);
    setRampLength (makeupGain, sampleRate, 0.023);
    makeupGain.setCurrentAndTargetValue (anyCabOn ? makeupGainMax : 1.0f);

    outputGainRamp.setCurrentAndTargetValue (outputGainValue());
    bypass.prepare (sampleRate, readSwitch (params.bypass, false));
    clip.prepare (sampleRate, clipModeValue());
}

void OutputStage::setBlockTargets (double blockSampleRate) noexcept
{
    setRampTarget (outputGainRamp, outputGainValue());
    bypass.setBlockTarget (readSwitch (params.bypass, false));
    clip.setBlockTargets (clipModeValue(), (float) blockSampleRate);
}

void OutputStage::applyBlockRamp (LinearRamp& ramp, juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept
{
    const auto start = ramp.getCurrentValue();
    // The gain line spans the whole block even when the ramp ends inside it: with 100 steps left
    // and 512 samples, the slope is stretched over all 512.
    const auto end = ramp.skip (numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        buffer.applyGainRamp (ch, 0, numSamples, start, end);
}

void OutputStage::process (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, float cabsOn,
                           const juce::AudioBuffer<float>& dry) noexcept
{
    const auto channels = std::min ({ numChannels, buffer.getNumChannels(), 2 });
    const auto samples = std::min (numSamples, buffer.getNumSamples());

    if (channels <= 0 || samples <= 0)
        return;

    // With both cabs on the sum reaches 2 and is held at 1; a sum of 0.5 gives a make-up gain of
    // about 1.77.
    const auto on = std::isfinite (cabsOn) ? std::clamp (cabsOn, 0.0f, 1.0f) : 0.0f;
    setRampTarget (makeupGain, 1.0f + (makeupGainMax - 1.0f) * on);

    // Settled gains around an idle PUSH/SIZE: both gains and the sanitiser in one pass, with
    // the same roundings as the stages one after another. A gain of 0 clears the samples there.
    const auto gainsSettled = ! makeupGain.isSmoothing() && ! outputGainRamp.isSmoothing()
                              && makeupGain.getCurrentValue() != 0.0f && outputGainRamp.getCurrentValue() != 0.0f;
    // Called outside the condition below because it also sets the block's PUSH and SIZE targets,
    // which must happen even while a gain is ramping.
    const auto pushSizeIdle = pushSize.skipsBlock (samples);
    if (gainsSettled && pushSizeIdle)
    {
        for (int ch = 0; ch < channels; ++ch)
            scaleAndSanitise (buffer.getWritePointer (ch), samples, makeupGain.getCurrentValue(), outputGainRamp.getCurrentValue());
    }
    else
    {
        applyBlockRamp (makeupGain, buffer, samples, channels);
        if (! pushSizeIdle)
            pushSize.process (buffer, samples, channels);
        applyBlockRamp (outputGainRamp, buffer, samples, channels);
        sanitiseSamples (buffer, channels, samples);
    }
    // Runs after both branches, since the trim has its own ramp, which moves on only here.
    pushSize.applyTrim (buffer, samples, channels);
    clip.process (buffer, samples, channels);
    bypass.process (buffer, dry, samples, channels);
}
} // namespace tonvik::dsp
