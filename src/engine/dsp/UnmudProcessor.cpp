/*
 * Turns down a band around bandHz when it gets loud. For each sample a band-pass feeds an envelope
 * per channel; every 8 samples controlUpdate turns the envelopes into target reductions, and
 * process ramps to them over the next 8 samples while redesigning each channel's peaking cut. The
 * param fields reach the sound only through process, which hands them to the ramps, or through
 * updateParameters, which jumps to them. prepare must come first. A unit with nothing left to do
 * leaves the buffer untouched and marks its states to be cleared before it runs again.
 */
#include "engine/dsp/UnmudProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tonvik::dsp
{
namespace
{
constexpr float noMeter = -1000.0f;

// Largest state a flat cut may keep when the unit comes to rest. A flat cut adds its first
// state to the signal, so this is what resting, and later starting from cleared states, can
// change the output by: far below hearing (-120 dBFS).
constexpr double restResidual = 1.0e-6;

// Sets a decayed filter state to exact zero, so that a fading tail ends instead of shrinking for
// ever.
void flushTiny (double& state) noexcept
{
    if (std::abs (state) < 1e-20)
        state = 0.0;
}
} // namespace

void UnmudProcessor::prepare (int channels, double rate)
{
    sampleRate = (float) std::max (1.0, rate);
    numChannels = std::max (1, channels);
    prepared = true;

    bandHz = 120.0f;
    bandQ = 0.5f;
    threshold = -6.0f;
    maxReduction = 24.0f;
    amount = 1.0f;
    knee = 6.0f;
    paramBandHz = 120.0f;
    paramBandQ = 0.5f;
    paramThreshold = -6.0f;
    paramMaxReduction = 24.0f;
    paramAmount = 1.0f;
    paramLink = 1.0f;
    paramKnee = 6.0f;

    // One-pole coefficients with time constants of 12 ms and 80 ms. At 48 kHz the attack spans 576
    // samples, which gives exp(-1/576), about 0.99827.
    attackCoef = std::exp (-1.0 / (0.012 * sampleRate));
    releaseCoef = std::exp (-1.0 / (0.08 * sampleRate));

    channelFilters.assign ((size_t) numChannels, ChannelFilters {});
    // NaN equals no reduction, so a cut counts as undesigned until the reset() below designs it
    // flat.
    for (auto& filters : channelFilters)
        filters.designedReduction = std::numeric_limits<float>::quiet_NaN();

    envelope.assign ((size_t) numChannels, 0.0);
    for (auto* values : { &appliedReduction, &currentReduction, &targetReduction, &reductionStep })
        values->assign ((size_t) numChannels, 0.0f);

    rampSamplesLeft = 0;
    linkedLevel = 0.0;

    const auto fs = (double) sampleRate;
    setRampLength (linkRamp, fs, (double) 0.01f);
    for (auto* ramp : { &thresholdRamp, &maxReductionRamp, &amountRamp, &kneeRamp })
        setRampLength (*ramp, fs, (double) 0.023f);

    linkRamp.setCurrentAndTargetValue (1.0f);
    thresholdRamp.setCurrentAndTargetValue (-6.0f);
    maxReductionRamp.setCurrentAndTargetValue (24.0f);
    amountRamp.setCurrentAndTargetValue (1.0f);
    kneeRamp.setCurrentAndTargetValue (6.0f);

    controlCounter = 0;
    controlInterval = 8;
    // Starts at 24, so a freshly prepared unit counts as active, even with an amount of 0, until
    // the first controlUpdate works the value out again.
    effectiveMaxReduction = std::clamp (24.0f * 1.0f, 0.0f, 24.0f);
    meterGainDb = noMeter;

    reset();
}

// Clears the signal states and the reductions but leaves the ramps and the param fields alone. It
// ends in designFilters, so that the cuts are flat again and agree with the zeroed
// currentReduction.
void UnmudProcessor::reset() noexcept
{
    for (auto& filters : channelFilters)
    {
        filters.bandPass.reset();
        filters.cut.reset();
    }

    std::fill (envelope.begin(), envelope.end(), 0.0);
    for (auto* values : { &appliedReduction, &currentReduction, &targetReduction, &reductionStep })
        std::fill (values->begin(), values->end(), 0.0f);

    rampSamplesLeft = 0;
    controlCounter = 0;
    linkedLevel = 0.0;
    needsClear = true;
    meterGainDb = noMeter;

    designFilters();
}

void UnmudProcessor::designFilters() noexcept
{
    const auto rate = std::max (sampleRate, 1.0f);
    // The centre stays below half the sample rate, at 0.45 of it or less, so that w stays under pi
    // and sinW above 0.
    const auto w = juce::MathConstants<float>::twoPi * std::min (0.45f * rate, bandHz) / rate;
    cosW = std::cos (w);
    sinW = std::sin (w);

    // The usual sin(w) / (2Q) at Q = 0.5, which is sin(w) itself. It sets the width of both the
    // band-pass and the cut.
    const auto alpha = sinW;

    for (auto& filters : channelFilters)
    {
        filters.bandPass.setCoefficients (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * cosW, 1.0 - alpha);
        // Every cut becomes flat here, whatever reduction is in force. process sees that
        // designedReduction no longer matches currentReduction and designs the cut anew at the
        // next sample.
        designCut (filters, 0.0f);
    }
}

// Designs a peaking filter whose gain at the centre is a squared, hence the 40 in the exponent.
// For 12 dB, a is about 0.501 and the centre gain about 0.251, which is -12 dB. For 0 dB, a is 1,
// numerator and denominator are equal and the filter is flat, though its states may still hold a
// ring.
void UnmudProcessor::designCut (ChannelFilters& filters, float reductionDb) const noexcept
{
    const auto alpha = (double) sinW;
    const auto c = -2.0 * (double) cosW;
    const auto a = std::pow (10.0, -reductionDb / 40.0);
    filters.cut.setCoefficients (1.0 + alpha * a, c, 1.0 - alpha * a, 1.0 + alpha / a, c, 1.0 - alpha / a);
    filters.designedReduction = reductionDb;
}

void UnmudProcessor::updateParameters() noexcept
{
    linkRamp.setCurrentAndTargetValue (paramLink > 0.5f ? 1.0f : 0.0f);
    thresholdRamp.setCurrentAndTargetValue (paramThreshold);
    maxReductionRamp.setCurrentAndTargetValue (paramMaxReduction);
    amountRamp.setCurrentAndTargetValue (paramAmount);
    kneeRamp.setCurrentAndTargetValue (paramKnee);
}

void UnmudProcessor::updateCoefficients() noexcept
{
    setRampTarget (thresholdRamp, paramThreshold);
    setRampTarget (maxReductionRamp, paramMaxReduction);
    setRampTarget (amountRamp, paramAmount);
    setRampTarget (kneeRamp, paramKnee);
}

bool UnmudProcessor::anyRampMoving() const noexcept
{
    return linkRamp.isSmoothing() || thresholdRamp.isSmoothing() || maxReductionRamp.isSmoothing()
        || amountRamp.isSmoothing() || kneeRamp.isSmoothing();
}

// Looks at the ramps and the last controlUpdate, not at the param fields: a new paramAmount counts
// only once process has handed it to its ramp. After a switch-off this stays true while the amount
// ramps down, the reduction follows and the cut rings out.
bool UnmudProcessor::isActive() const noexcept
{
    if (! prepared)
        return false;

    if (anyRampMoving() || effectiveMaxReduction > 0.0001f)
        return true;

    return reductionOrRingLeft();
}

bool UnmudProcessor::reductionOrRingLeft() const noexcept
{
    // The target is checked too, since it can be above zero before the first ramp step has applied
    // any of it.
    for (size_t k = 0; k < appliedReduction.size(); ++k)
        if (appliedReduction[k] > 0.001f || targetReduction[k] > 0.001f)
            return true;

    // A cut that has just gone flat still rings out what it cut before; leaving it then would
    // drop that ring from the output at once.
    for (const auto& filters : channelFilters)
        if (std::abs (filters.cut.s1) > restResidual || std::abs (filters.cut.s2) > restResidual)
            return true;

    return false;
}

// Works out one target reduction per channel from the envelopes and starts the ramp towards it.
// process calls this on every eighth sample, after the envelopes and linkedLevel have taken in
// that sample.
void UnmudProcessor::controlUpdate (int nc) noexcept
{
    const auto link = linkRamp.getNextValue();
    threshold = thresholdRamp.getNextValue();
    maxReduction = maxReductionRamp.getNextValue();
    amount = amountRamp.getNextValue();
    knee = kneeRamp.getNextValue();

    // One value was taken above and seven are skipped here, so the ramps keep sample time although
    // they are read once in 8 samples.
    for (auto* ramp : { &linkRamp, &thresholdRamp, &maxReductionRamp, &amountRamp, &kneeRamp })
        ramp->skip (controlInterval - 1);

    effectiveMaxReduction = std::clamp (maxReduction * amount, 0.0f, 24.0f);

    auto changed = false;

    for (int k = 0; k < nc; ++k)
    {
        const auto env = envelope[(size_t) k];
        // Blends the channel's own envelope (link 0) with the loudest channel's (link 1). Fully
        // linked channels get the same level and so the same reduction.
        const auto d = env + (linkedLevel - env) * link;
        auto r = 0.0f;

        if (effectiveMaxReduction > 1e-6f && d > 0.0)
        {
            const auto level = std::max (20.0f * std::log10 (std::max ((float) d, 1e-12f)), -1000.0f);
            const auto halfKnee = std::max (knee, 0.0f) / 2.0f;

            if (halfKnee > 1e-6f)
            {
                // Above the knee the slope is 0.75, since 4:1 lets through a quarter of the
                // excess. With a threshold of -6 dB and a knee of 6 dB, a level of 0 dB gives 4.5
                // dB.
                if (level >= threshold + halfKnee)
                    r = 0.75f * (level - threshold);
                else if (level > threshold - halfKnee)
                {
                    // Inside the knee the reduction grows with the square of the distance from its
                    // lower edge. With the same settings, -6 dB gives 0.75 * 9 / 12 = 0.5625 dB,
                    // and the upper edge at -3 dB gives 2.25 dB, just what the straight line gives
                    // there, so the curve has no jump.
                    const auto over = level - threshold + halfKnee;
                    r = 0.75f * over * over / (2.0f * std::max (knee, 1e-6f));
                }
            }
            else if (level > threshold)
            {
                r = 0.75f * (level - threshold);
            }
        }

        r = std::clamp (r, 0.0f, effectiveMaxReduction);

        // Any change moves the applied reduction: with a dead band, a target that creeps in
        // smaller steps would leave the reduction where it happened to stop, for good.
        if (r != targetReduction[(size_t) k])
            changed = true;

        targetReduction[(size_t) k] = r;
    }

    if (changed)
    {
        // The ramp's first step falls on the sample that called controlUpdate and its last on the
        // seventh after it, so it has reached the target before the next update starts another.
        for (int k = 0; k < nc; ++k)
            reductionStep[(size_t) k] = (targetReduction[(size_t) k] - currentReduction[(size_t) k]) / 8.0f;

        rampSamplesLeft = 8;
    }
}

bool UnmudProcessor::statesAreFinite() const noexcept
{
    auto finite = std::isfinite (linkedLevel);

    for (const auto& filters : channelFilters)
        finite = finite && filters.bandPass.isFinite() && filters.cut.isFinite();

    for (size_t k = 0; k < envelope.size(); ++k)
        finite = finite && std::isfinite (envelope[k]) && std::isfinite (currentReduction[k]);

    return finite;
}

void UnmudProcessor::process (juce::AudioBuffer<float>& buffer) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto n = buffer.getNumSamples();
    const auto nc = std::min (buffer.getNumChannels(), numChannels);

    if (n <= 0 || nc <= 0)
        return;

    // Compared with the values in use, so that the filters are redesigned only in a block where a
    // band setting has changed.
    if (bandHz != paramBandHz || bandQ != paramBandQ)
    {
        bandHz = paramBandHz;
        bandQ = paramBandQ;
        designFilters();
    }

    updateCoefficients();
    // updateCoefficients leaves the link out, so its target is set here, as a switch with only the
    // values 0 and 1.
    setRampTarget (linkRamp, paramLink > 0.5f ? 1.0f : 0.0f);

    auto idle = ! prepared;

    if (! idle)
    {
        // Asked after the new targets are in the ramps, so that a unit just switched on sees its
        // amount moving and runs this block.
        idle = ! anyRampMoving() && effectiveMaxReduction <= 0.0001f && ! reductionOrRingLeft();
    }

    if (idle)
    {
        // The buffer is left as it came, which is what a flat cut would give.
        meterGainDb = noMeter;
        needsClear = true;
        return;
    }

    // Only filters and envelopes are cleared; the ramps keep their way, since they may already be
    // moving towards the new settings.
    if (needsClear)
    {
        needsClear = false;
        for (auto& filters : channelFilters)
        {
            filters.bandPass.reset();
            filters.cut.reset();
        }
        std::fill (envelope.begin(), envelope.end(), 0.0);
        linkedLevel = 0.0;
    }

    auto* const* data = buffer.getArrayOfWritePointers();

    auto maxReductionInBlock = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        auto level = 0.0;

        for (int k = 0; k < nc; ++k)
        {
            // The detector reads the sample before the cut below overwrites it, so the reduction
            // follows the input and not its own result.
            const auto b = std::abs (channelFilters[(size_t) k].bandPass.process (data[k][i]));
            auto& env = envelope[(size_t) k];
            const auto coef = b > env ? attackCoef : releaseCoef;
            env = coef * env + (1.0f - coef) * b;
            level = k == 0 ? env : std::max (level, env);
        }

        linkedLevel = level;

        // The counter runs on from block to block, so updates stay 8 samples apart whatever the
        // block size. With two blocks of 5, the update falls on the third sample of the second.
        if (++controlCounter >= controlInterval)
        {
            controlUpdate (nc);
            controlCounter = 0;
        }

        if (rampSamplesLeft > 0)
        {
            --rampSamplesLeft;
            // The last step takes the target itself rather than the sum of the steps, whose
            // rounding could miss it. The reduction thus ends at exactly 0 when the target is 0,
            // and linked channels end on equal values.
            for (int k = 0; k < nc; ++k)
                currentReduction[(size_t) k] = rampSamplesLeft == 0 ? targetReduction[(size_t) k]
                                                                   : currentReduction[(size_t) k] + reductionStep[(size_t) k];
        }

        for (int k = 0; k < nc; ++k)
        {
            auto& filters = channelFilters[(size_t) k];
            const auto reduction = currentReduction[(size_t) k];

            if (reduction != filters.designedReduction)
            {
                if (k > 0 && reduction == channelFilters[(size_t) k - 1].designedReduction)
                {
                    // Equal reductions need equal coefficients, so copying them saves designCut's
                    // power function. s1 and s2 are not copied, because they hold this channel's
                    // own signal.
                    const auto& previous = channelFilters[(size_t) k - 1].cut;
                    auto& cut = filters.cut;
                    cut.b0 = previous.b0;
                    cut.b1 = previous.b1;
                    cut.b2 = previous.b2;
                    cut.a1 = previous.a1;
                    cut.a2 = previous.a2;
                    filters.designedReduction = reduction;
                }
                else
                {
                    designCut (filters, reduction);
                }
            }

            appliedReduction[(size_t) k] = reduction;
            maxReductionInBlock = std::max (maxReductionInBlock, reduction);
            data[k][i] = (float) filters.cut.process (data[k][i]);
        }
    }

    for (auto& filters : channelFilters)
        for (auto* state : { &filters.bandPass.s1, &filters.bandPass.s2, &filters.cut.s1, &filters.cut.s2 })
            flushTiny (*state);

    // A non-finite input poisons the detector and both filters for good: start afresh.
    if (! statesAreFinite())
    {
        reset();
        return;
    }

    // A reduction of 0.0001 dB or less shows as none.
    meterGainDb = maxReductionInBlock > 0.0001f ? -maxReductionInBlock : noMeter;

    // Come to rest now: the owner may call process no more until it is switched on again,
    // and then the filters must start from cleared states, not from where they stopped.
    if (! isActive())
        needsClear = true;
}
} // namespace tonvik::dsp
