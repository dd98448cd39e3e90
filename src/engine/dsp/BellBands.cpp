/*
 * Runs eight bell filters in series on each channel, with gains that glide towards their
 * parameters. updateCoefficients has to run before the matching process call: it retargets the
 * ramps of moved parameters, redesigns the bands whose gain has left the one last designed, and
 * steps the ramps over the sub-block. Each design goes to both stereo chains and the mono chain,
 * so they share coefficients but keep separate states.
 */
#include "engine/dsp/BellBands.h"

#include "engine/RawParameter.h"

#include <algorithm>
#include <cmath>

namespace tonvik::dsp
{
namespace
{
// Marks a band as not designed: it lies so far from usable gains that the 0.02 dB comparison in
// updateCoefficients sees a change.
constexpr float noDesign = -9999.0f;
// Q at 0 dB. designBell moves from here towards qBoost or qCut and gets there at 12 dB.
constexpr std::array<float, BellBands::numBands> qFlat { 0.707f, 0.707f, 0.707f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f };
constexpr std::array<float, BellBands::numBands> qBoost { 0.6f, 0.62f, 0.68f, 0.75f, 0.78f, 0.82f, 0.78f, 0.7f };
constexpr std::array<float, BellBands::numBands> qCut { 0.9f, 0.95f, 1.05f, 1.2f, 1.25f, 1.22f, 1.08f, 0.98f };
} // namespace

void BellBands::prepare (double sampleRate, const GainParameters& gains)
{
    gainParameters = gains;

    for (auto* chain : { &stereoChains[0], &stereoChains[1], &monoChain })
        chain->fill (Filter {});

    designRate = sampleRate;
    designedGain.fill (noDesign);

    for (int b = 0; b < numBands; ++b)
    {
        const auto gain = readRaw (gainParameters[(size_t) b], 0.0f);
        auto& ramp = bandGain[(size_t) b];
        setRampLength (ramp, sampleRate, 0.023);
        ramp.setCurrentAndTargetValue (gain);
        lastBandTarget[(size_t) b] = gain;
    }
}

// The numerator is widened by a and the denominator narrowed by it, so the gain at the centre is a
// / (1 / a) = a squared = k, and far from the centre it returns to 1. At +6 dB k is about 2 and a
// about 1.41.
std::array<float, 6> BellBands::designBell (int band, float gainDb, float rate) noexcept
{
    const auto frequency = frequencies[(size_t) band];

    // Written as a negated comparison so that a NaN rate also ends in the identity filter. At a
    // rate of 16000 the limit is 7840 Hz, so the 8 kHz band is flat.
    if (! (rate > 0.0f) || frequency >= 0.49f * rate)
        return { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };

    const auto k = gainDb > -100.0f ? std::pow (10.0f, gainDb / 20.0f) : 0.0f;
    // The floor keeps a above zero when k is 0, because alpha / a below divides by it.
    const auto a = std::sqrt (std::max (1e-15f, k));

    const auto qTarget = gainDb >= 0.0f ? qBoost[(size_t) band] : qCut[(size_t) band];
    const auto q0 = qFlat[(size_t) band];
    // For the 1 kHz band at -6 dB this is 0.6 + (1.25 - 0.6) * 0.5 = 0.925.
    const auto q = q0 + (qTarget - q0) * std::min (1.0f, std::abs (gainDb) / 12.0f);

    const auto w = juce::MathConstants<float>::twoPi * std::max (2.0f, frequency) / rate;
    const auto alpha = std::sin (w) / (2.0f * q);
    const auto c = -2.0f * std::cos (w);

    return { 1.0f + alpha * a, c, 1.0f - alpha * a, 1.0f + alpha / a, c, 1.0f - alpha / a };
}

void BellBands::updateCoefficients (int numSamples, double hostSampleRate, std::atomic<bool>& forceUpdate) noexcept
{
    const auto rate = hostSampleRate > 0.0 ? hostSampleRate : 48000.0;
    const auto rateChanged = rate != designRate;

    if (rateChanged)
    {
        designRate = rate;

        for (auto& ramp : bandGain)
        {
            setRampLength (ramp, rate, 0.023);
            // The ramp length is counted for the old rate, so a glide in progress ends on its
            // target instead of carrying on.
            ramp.setCurrentAndTargetValue (ramp.getTargetValue());
        }

        designedGain.fill (noDesign);
    }

    auto targetChanged = false;

    for (int b = 0; b < numBands; ++b)
    {
        const auto v = readRaw (gainParameters[(size_t) b], 0.0f);

        // lastBandTarget moves only when this test passes, so a slow drift of tiny steps still
        // adds up and is picked up.
        if (std::abs (v - lastBandTarget[(size_t) b]) > 0.0001f)
        {
            setRampTarget (bandGain[(size_t) b], v);
            lastBandTarget[(size_t) b] = v;
            targetChanged = true;
        }
    }

    if (! rateChanged)
    {
        // Reading the flag also clears it. After a rate change the flag is left set and causes one
        // more pass on the next call.
        const auto forced = forceUpdate.exchange (false);
        const auto ramping = std::any_of (bandGain.begin(), bandGain.end(),
                                          [] (const LinearRamp& r) { return r.isSmoothing(); });

        if (! targetChanged && ! ramping && ! forced && ! designPending)
            return;
    }

    designPending = false;

    for (int b = 0; b < numBands; ++b)
    {
        auto& ramp = bandGain[(size_t) b];
        const auto gain = ramp.getNextValue();

        // Measured against the gain last designed, not the previous one, so small steps of a slow
        // glide cannot slip by unnoticed.
        if (rateChanged || std::abs (gain - designedGain[(size_t) b]) > 0.02f)
        {
            const auto values = designBell (b, gain, (float) rate);

            for (auto* chain : { &stereoChains[0], &stereoChains[1], &monoChain })
                (*chain)[(size_t) b].setCoefficients (values);

            designedGain[(size_t) b] = gain;
            ++designCount;
        }

        // getNextValue has already taken one step, so the ramp moves by numSamples in total.
        if (numSamples > 1)
            ramp.skip (numSamples - 1);
    }
}

void BellBands::runChain (std::array<Filter, numBands>& chain, float* samples, int length) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        // Stays in double from filter to filter and is rounded to float once, after the last band.
        double x = samples[i];
        for (auto& filter : chain)
            x = filter.process (x);
        samples[i] = (float) x;
    }

    // A non-finite sample poisons the filter states for good: start the chain afresh.
    if (length > 0 && ! std::isfinite (samples[length - 1]))
        for (auto& filter : chain)
            filter.reset();
}

void BellBands::processStereo (juce::AudioBuffer<float>& buffer, int first, int length) noexcept
{
    const auto channels = std::min (2, buffer.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
        runChain (stereoChains[(size_t) ch], buffer.getWritePointer (ch, first), length);
}

void BellBands::processMono (juce::AudioBuffer<float>& buffer, int first, int length) noexcept
{
    if (buffer.getNumChannels() >= 1)
        runChain (monoChain, buffer.getWritePointer (0, first), length);
}

void BellBands::restart() noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        const auto gain = readRaw (gainParameters[(size_t) b], 0.0f);
        bandGain[(size_t) b].setCurrentAndTargetValue (gain);
        lastBandTarget[(size_t) b] = gain;
    }

    designedGain.fill (noDesign);
    // The ramps now sit on their parameters, so nothing would look changed; this gets the next
    // updateCoefficients past its early return.
    designPending = true;
    reset();
}

void BellBands::reset() noexcept
{
    for (auto* chain : { &stereoChains[0], &stereoChains[1], &monoChain })
        for (auto& filter : *chain)
            filter.reset();
}
} // namespace tonvik::dsp
