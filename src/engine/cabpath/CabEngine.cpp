#include "engine/cabpath/CabEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float cabSampleLimit = 1.0e6f;
constexpr float outputSampleLimit = 32.0f;

bool nearlyEqual (float a, float b) noexcept
{
    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b))
        || difference < std::numeric_limits<float>::min();
}

/** A target that hardly differs from the present one would only restart the ramp. */
void retarget (CabEngine::Ramp& ramp, float target) noexcept
{
    if (! nearlyEqual (target, ramp.getTargetValue()))
        ramp.setTargetValue (target);
}

void resetRamp (CabEngine::Ramp& ramp, int steps, float value) noexcept
{
    ramp.reset (steps);
    ramp.setCurrentAndTargetValue (value);
}

/** Samples that are not finite or beyond the limit become 0; written so that it vectorises. */
void sanitiseBlock (float* x, int numSamples, float limit) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        x[i] = std::abs (x[i]) <= limit ? x[i] : 0.0f;
}
} // namespace

CabEngine::CabEngine()
{
    for (auto& slot : slots)
        slot.shareTransformsThrough (&transforms);
}

void CabEngine::setTailPhases (int first) noexcept
{
    slots[0].setTailPhase (first);
    slots[1].setTailPhase (first + 1);
}

void CabEngine::setInstancePhase (int step) noexcept
{
    for (auto& slot : slots)
        slot.setInstancePhase (step);
}

void CabEngine::setFactoryCatalogue (const std::vector<FactoryIR>& catalogue) noexcept
{
    for (auto& slot : slots)
        slot.setFactoryCatalogue (catalogue);
}

//==============================================================================
void CabEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    sampleRate = spec.sampleRate;

    for (auto& slot : slots)
        slot.prepare (spec);
    transforms.prepare ((int) spec.maximumBlockSize);

    const auto fs = juce::jmax (0.0, spec.sampleRate);
    const auto maxBlock = (int) spec.maximumBlockSize;
    const juce::dsp::ProcessSpec monoSpec { fs > 0.0 ? fs : 44100.0, (juce::uint32) juce::jmax (1, maxBlock), 1 };

    const auto maxDelaySamples = juce::jmax (1, (int) std::ceil (0.03 * fs));
    for (auto& line : delayLines)
    {
        line.setMaximumDelayInSamples (maxDelaySamples);
        line.prepare (monoSpec);
    }

    const auto rampSteps = (int) std::floor (rampSeconds * fs);

    for (auto& level : levels)
    {
        level.gain.setGainLinear (level.linear);
        level.gain.setRampDurationSeconds (rampSeconds);
        level.gain.prepare (monoSpec);
    }

    for (auto& ramp : polarity)
        resetRamp (ramp, rampSteps, 1.0f);

    roomReverbMono.prepare (monoSpec);
    roomReverbStereo.prepare (monoSpec);
    roomParametersMix = std::numeric_limits<float>::quiet_NaN();

    for (auto& buffer : cabScratch)
        buffer.setSize (1, maxBlock);
    roomBufferMono.setSize (1, maxBlock);
    roomBufferStereo.setSize (2, maxBlock);

    for (auto& ramp : powerSmoother)
        resetRamp (ramp, rampSteps, 0.0f);
    resetRamp (blendRamp, rampSteps, 0.0f);
    resetRamp (roomMix, rampSteps, 0.0f);
    powerInitialised = blendInitialised = roomMixInitialised = false;

    for (auto& ramp : delayMs)
        resetRamp (ramp, rampSteps, 0.0f);
    for (auto& tail : zeroDelayTails)
        tail.clear();
}

void CabEngine::reset()
{
    for (auto& ramp : powerSmoother)
        ramp.setCurrentAndTargetValue (0.0f);
    blendRamp.setCurrentAndTargetValue (0.0f);
    for (auto& ramp : delayMs)
        ramp.setCurrentAndTargetValue (0.0f);
    powerInitialised = blendInitialised = false;
    cabIdle = { { false, false } };

    for (auto& slot : slots)
        slot.reset();
    for (auto& line : delayLines)
        line.reset();
    for (auto& tail : zeroDelayTails)
        tail.clear();
    for (auto& level : levels)
        level.gain.reset();

    roomReverbMono.reset();
    roomReverbStereo.reset();
}

void CabEngine::setParameters (const CabParamSnapshot& snapshot, double newSampleRate)
{
    sampleRate = newSampleRate;
    setRoomMix (snapshot.shortRoomMix);

    const float dbs[] = { snapshot.cab1Vol, snapshot.cab2Vol };
    for (size_t c = 0; c < levels.size(); ++c)
    {
        auto& level = levels[c];
        if (! (dbs[c] == level.lastDb))
        {
            level.lastDb = dbs[c];
            level.linear = dbs[c] > -100.0f ? std::pow (10.0f, dbs[c] * 0.05f) : 0.0f;
        }
        level.gain.setGainLinear (level.linear);
    }
}

void CabEngine::setRoomMix (float mix)
{
    const auto target = juce::jlimit (0.0f, 1.0f, mix);
    if (! roomMixInitialised)
    {
        roomMix.setCurrentAndTargetValue (target);
        roomMixInitialised = true;
    }
    else
    {
        retarget (roomMix, target);
    }

    updateRoomParameters();
}

void CabEngine::updateRoomParameters()
{
    // The same value again would leave the reverbs as they are.
    const auto mixNow = roomMix.getCurrentValue();
    if (mixNow == roomParametersMix)
        return;
    roomParametersMix = mixNow;

    juce::dsp::Reverb::Parameters parameters;
    parameters.roomSize = 0.08f + (0.5f - 0.08f) * std::pow (mixNow, 1.6f);
    parameters.damping = 0.5f;
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    parameters.width = 1.0f;
    parameters.freezeMode = 0.0f;
    roomReverbMono.setParameters (parameters);
    roomReverbStereo.setParameters (parameters);
}

void CabEngine::requestUserIR (int cab, int index)
{
    getSlot (cab).requestUserIR (index);
}

void CabEngine::clearUserIR (int cab)
{
    getSlot (cab).clearUserIR();
}

//==============================================================================
void CabEngine::ZeroDelayTail::keep (const float* samples, int numSamples) noexcept
{
    const auto take = std::min (numSamples, length);
    std::copy (newest.begin() + take, newest.end(), newest.begin());
    std::copy (samples + numSamples - take, samples + numSamples, newest.end() - take);
    count = std::min (length, count + take);
}

void CabEngine::ZeroDelayTail::pushInto (DelayLine& line) noexcept
{
    if (count == 0)
        return;
    line.setDelay (0.0f);
    for (auto i = length - count; i < length; ++i)
    {
        line.pushSample (0, newest[(size_t) i]);
        line.popSample (0);
    }
    count = 0;
}

void CabEngine::delayWithRamp (int c, float* samples, int numSamples) noexcept
{
    auto& line = delayLines[(size_t) c];
    auto& ramp = delayMs[(size_t) c];
    const auto maxDelay = (float) line.getMaximumDelayInSamples();
    const auto samplesPerMs = (float) (sampleRate / 1000.0);

    // The delay follows the ramp sample by sample, so a glide never steps.
    if (ramp.isSmoothing())
    {
        zeroDelayTails[(size_t) c].pushInto (line);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto delay = juce::jlimit (0.0f, maxDelay, ramp.getNextValue() * samplesPerMs);
            line.pushSample (0, samples[i]);
            samples[i] = line.popSample (0, delay);
        }
        return;
    }

    if (ramp.getCurrentValue() == 0.0f && skipsInaudibleWork)
    {
        // No delay: the line would give every sample back as it is. Only its newest samples
        // matter, which are all a glide away from 0 reads before its own pushes take over
        // (a 23 ms glide to 2 ms moves less than a tenth of a sample per sample): they are
        // kept aside and go into the line when it runs again.
        zeroDelayTails[(size_t) c].keep (samples, numSamples);
        return;
    }
    zeroDelayTails[(size_t) c].pushInto (line);

    line.setDelay (juce::jlimit (0.0f, maxDelay, ramp.getCurrentValue() * samplesPerMs));
    for (int i = 0; i < numSamples; ++i)
    {
        line.pushSample (0, samples[i]);
        samples[i] = line.popSample (0);
    }
}

void CabEngine::convolve (const std::array<CabWork, 2>& work, float* io, int numSamples, int inBlockCab) noexcept
{
    std::array<float*, 2> buffers {};
    for (size_t c = 0; c < 2; ++c)
    {
        if (work[c] != CabWork::run)
            continue;
        if ((int) c == inBlockCab)
        {
            buffers[c] = io;
            continue;
        }
        buffers[c] = cabScratch[c].getWritePointer (0);
        juce::FloatVectorOperations::copy (buffers[c], io, numSamples);
    }

    // Both cabs take each partition before either goes on, so that the second finds the input
    // spectra the first has made. A cab that only keeps its history takes it first: the cab
    // heard alone then works in the block.
    const auto partition = slots[0].getPartitionSize(); // a power of two
    for (int done = 0; done < numSamples;)
    {
        const auto n = partition > 0 ? std::min (numSamples - done, partition - (int) (transforms.now() & (partition - 1)))
                                     : numSamples - done;
        for (size_t c = 0; c < 2; ++c)
            if (work[c] == CabWork::keepHistory)
                slots[c].keepHistory (io + done, n);

        for (size_t c = 0; c < 2; ++c)
        {
            if (work[c] == CabWork::run)
            {
                float* channels[] = { buffers[c] + done };
                juce::dsp::AudioBlock<float> block (channels, 1, (size_t) n);
                slots[c].process (juce::dsp::ProcessContextReplacing<float> (block));
            }
        }
        transforms.advance (n);
        done += n;
    }
}

void CabEngine::runCab (int c, float* samples, int numSamples, bool limitedByMix) noexcept
{
    float* channels[] = { samples };
    juce::dsp::AudioBlock<float> block (channels, 1, (size_t) numSamples);
    delayWithRamp (c, samples, numSamples);

    auto& level = levels[(size_t) c].gain;
    if (level.isSmoothing() || level.getGainLinear() != 1.0f)
        level.process (juce::dsp::ProcessContextReplacing<float> (block));

    // A cab heard alone is limited by the mix to a tighter bound; a settled polarity keeps every
    // sample's size, so whatever this limit removes the mix removes too.
    auto& sign = polarity[(size_t) c];
    if (! (limitedByMix && ! sign.isSmoothing()))
        sanitiseBlock (samples, numSamples, cabSampleLimit);

    if (sign.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] *= sign.getNextValue();
    }
    else if (sign.getCurrentValue() != 1.0f)
    {
        juce::FloatVectorOperations::multiply (samples, sign.getCurrentValue(), numSamples);
    }
}

void CabEngine::idleCab (int c, int numSamples) noexcept
{
    // A settled delay is left alone: the next block that runs the cab sets its line's delay.
    if (auto& ramp = delayMs[(size_t) c]; ramp.isSmoothing())
    {
        auto& line = delayLines[(size_t) c];
        ramp.skip (numSamples);
        line.setDelay (juce::jlimit (0.0f, (float) line.getMaximumDelayInSamples(),
                                     ramp.getCurrentValue() * (float) (sampleRate / 1000.0)));
    }
    auto& scratch = cabScratch[(size_t) c];
    if (! scratch.hasBeenCleared())
        scratch.clear();
}

namespace
{
struct MixWeights
{
    float cab1, cab2, wet;
};

/** u and t: the cab on ramps, v: the blend. */
MixWeights mixWeights (float u, float t, float v) noexcept
{
    auto w1 = u * (1.0f - v * t);
    auto w2 = t * (v + (1.0f - u) * (1.0f - v));
    const auto sum = w1 + w2;
    if (sum > 0.000001f)
    {
        w1 /= sum;
        w2 /= sum;
    }
    else
    {
        w1 = w2 = 0.5f;
    }
    return { w1, w2, juce::jlimit (0.0f, 1.0f, u + t) };
}

float mixSample (float dry, float wet1, float wet2, const MixWeights& w) noexcept
{
    auto wet = w.cab1 * wet1 + w.cab2 * wet2;
    // Written so that NaN fails the test too.
    if (! (std::abs (wet) <= outputSampleLimit))
        wet = 0.0f;
    return (1.0f - w.wet) * dry + w.wet * wet;
}
} // namespace

bool CabEngine::playsOneCabAlone (int c, bool otherSilencedByBlend) const noexcept
{
    // Settled, with the other cab off or silenced by the blend: its weight and the wet share
    // are exactly 1, the other cab's weight exactly 0.
    const auto& own = powerSmoother[(size_t) c];
    const auto& other = powerSmoother[(size_t) (1 - c)];
    return skipsInaudibleWork && ! blendRamp.isSmoothing() && ! own.isSmoothing() && own.getCurrentValue() == 1.0f
        && ! other.isSmoothing() && (other.getCurrentValue() == 0.0f || otherSilencedByBlend);
}

void CabEngine::mix (float* io, int numSamples, int aloneCab, int inBlockCab) noexcept
{
    if (aloneCab >= 0)
    {
        // That cab alone, limited once (runCab left its own limit to this); convolve may have
        // left it in the block already.
        const auto* wet = cabScratch[(size_t) aloneCab].getReadPointer (0);
        if (aloneCab == inBlockCab)
            sanitiseBlock (io, numSamples, outputSampleLimit);
        else
            for (int i = 0; i < numSamples; ++i)
                io[i] = std::abs (wet[i]) <= outputSampleLimit ? wet[i] : 0.0f;
        return;
    }

    const auto* cab1 = cabScratch[0].getReadPointer (0);
    const auto* cab2 = cabScratch[1].getReadPointer (0);

    if (blendRamp.isSmoothing() || powerSmoother[0].isSmoothing() || powerSmoother[1].isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto u = powerSmoother[0].getNextValue();
            const auto t = powerSmoother[1].getNextValue();
            const auto v = blendRamp.getNextValue();
            io[i] = mixSample (io[i], cab1[i], cab2[i], mixWeights (u, t, v));
        }
    }
    else
    {
        const auto w = mixWeights (powerSmoother[0].getTargetValue(), powerSmoother[1].getTargetValue(),
                                   blendRamp.getTargetValue());
        for (int i = 0; i < numSamples; ++i)
            io[i] = mixSample (io[i], cab1[i], cab2[i], w);
    }

    sanitiseBlock (io, numSamples, outputSampleLimit);
}

std::array<bool, 2> CabEngine::silencedByBlend() const noexcept
{
    // With both cabs fully on, a settled blend at one end gives the other cab a weight of exactly 0.
    if (blendRamp.isSmoothing())
        return { { false, false } };
    const auto blend = blendRamp.getCurrentValue();
    const auto fullyOn = [this] (size_t c) { return ! powerSmoother[c].isSmoothing() && powerSmoother[c].getCurrentValue() == 1.0f; };
    return { { blend == 1.0f && fullyOn (1), blend == 0.0f && fullyOn (0) } };
}

/** The work a cab needs in this block; every skip of the cab path is decided here.
    - A cab that is off and whose on ramp has ended is not heard: nothing of it runs, and it
      starts from silence when switched back on.
    - A cab the blend has silenced (weight exactly 0) is not heard either, but the blend can bring
      it back at any block, and then it must sound as if it had been running: it keeps its
      convolution history (a record of its newest input, or the forward transforms for long
      IRs) and skips the multiply-adds and inverse transforms, which only make output. The stages after the convolution keep no history of
      their own while the delay stays at 0 and the level and polarity do not move; otherwise it
      runs as if heard.
    - Within a running cab, a delay settled at 0 skips its delay line (see delayWithRamp). */
CabEngine::CabWork CabEngine::workFor (int c, bool silenced) const noexcept
{
    const auto& power = powerSmoother[(size_t) c];
    if (power.getTargetValue() <= 0.5f && ! power.isSmoothing())
        return CabWork::idle;

    if (! skipsInaudibleWork || ! silenced)
        return CabWork::run;

    const auto& delay = delayMs[(size_t) c];
    const bool ownStagesStill = ! delay.isSmoothing() && delay.getCurrentValue() == 0.0f
                             && ! levels[(size_t) c].gain.isSmoothing() && ! polarity[(size_t) c].isSmoothing();
    return ownStagesStill ? CabWork::keepHistory : CabWork::run;
}

void CabEngine::process (juce::dsp::AudioBlock<float> block, const CabParamSnapshot& snapshot) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    if (numSamples <= 0 || block.getNumChannels() < 1 || numSamples > cabScratch[0].getNumSamples())
        return;

    auto* io = block.getChannelPointer (0);

    // 1. Targets of the on, delay and polarity ramps.
    const float powerTargets[] = { snapshot.cab1On ? 1.0f : 0.0f, snapshot.cab2On ? 1.0f : 0.0f };
    const float delays[] = { snapshot.cab1Delay, snapshot.cab2Delay };
    const bool flips[] = { snapshot.cab1PhaseFlip, snapshot.cab2PhaseFlip };

    for (size_t c = 0; c < 2; ++c)
    {
        if (powerInitialised)
            retarget (powerSmoother[c], powerTargets[c]);
        else
            powerSmoother[c].setCurrentAndTargetValue (powerTargets[c]);

        retarget (delayMs[c], juce::jlimit (0.0f, maxDelayMs, delays[c]));
        retarget (polarity[c], flips[c] ? -1.0f : 1.0f);
    }
    powerInitialised = true;

    // 5. The blend target, set before the cabs run: whether a cab is heard depends on it.
    const auto blend = juce::jlimit (0.0f, 1.0f, snapshot.cabBlend);
    if (blendInitialised)
        retarget (blendRamp, blend);
    else
        blendRamp.setCurrentAndTargetValue (blend);
    blendInitialised = true;

    // 2.-4. Each cab into its scratch buffer: run, or keep its state while it is not heard.
    const auto silenced = silencedByBlend();
    std::array<CabWork, 2> work;
    for (size_t c = 0; c < 2; ++c)
    {
        work[c] = workFor ((int) c, silenced[c]);
        auto& wasIdle = cabIdle[c];

        // Back from off: start from silence, not from the tail of long ago.
        if (work[c] != CabWork::idle && wasIdle)
        {
            slots[c].clearProcessingState();
            delayLines[c].reset();
            zeroDelayTails[c].clear();
        }
        wasIdle = work[c] == CabWork::idle;
    }

    // A cab heard alone works in the block itself unless the other cab runs too.
    const auto aloneCab = playsOneCabAlone (0, silenced[1]) ? 0 : playsOneCabAlone (1, silenced[0]) ? 1 : -1;
    const auto inBlockCab = aloneCab >= 0 && work[(size_t) (1 - aloneCab)] != CabWork::run ? aloneCab : -1;
    convolve (work, io, numSamples, inBlockCab);

    for (int c = 0; c < 2; ++c)
    {
        switch (work[(size_t) c])
        {
            case CabWork::run:
                runCab (c, c == inBlockCab ? io : cabScratch[(size_t) c].getWritePointer (0), numSamples, c == aloneCab);
                ++cabBlocksRun[(size_t) c];
                break;
            case CabWork::keepHistory:
                idleCab (c, numSamples);
                ++cabBlocksKept[(size_t) c];
                break;
            case CabWork::idle:
                idleCab (c, numSamples);
                break;
        }
    }

    // 6.-7. Blend and mix with the dry input, limited.
    mix (io, numSamples, aloneCab, inBlockCab);
}
