/*
 * Checks the preparation of cab IRs stage by stage: WAV bytes are decoded to one channel, trimmed
 * and scaled to a common loudness, then resampled through the band limit, and finally fetched by
 * index with these stages joined. Normalising is held against a slow double-precision reference
 * built from the helpers below. The fetch tests mostly rebuild the expected result from the
 * separate stages, so a failure in an early group can also show up in the later ones. Indexes
 * passed to the fetch count from 1, while the catalogue's entries count from 0.
 */
#include "cabpath/TestIRs.h"
#include "engine/cabpath/BandLimitedResampler.h"
#include "engine/cabpath/IRPreparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <tuple>

using namespace tonvik::test;

namespace
{
// Copies channel 0 alone, so the buffer must have at least one channel; other channels are
// ignored.
std::vector<float> toVector (const juce::AudioBuffer<float>& buffer)
{
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

juce::AudioBuffer<float> toBuffer (const std::vector<float>& samples)
{
    juce::AudioBuffer<float> buffer (1, (int) samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        buffer.setSample (0, (int) i, samples[i]);
    return buffer;
}

// The plain sum of squares, not divided by the length, so zeros added at either end leave it
// unchanged.
double energyOf (const std::vector<double>& x)
{
    double e = 0.0;
    for (auto v : x)
        e += v * v;
    return e;
}

/** Double-precision loudness: a direct DFT on the bins the measurement uses. */
double referenceLoudnessDb (const std::vector<double>& x, double sampleRate)
{
    // The transform size starts at 2^13 and doubles until the IR fits, up to 2^21. 600 samples use
    // 8192 points, and 1152000 samples need 2097152.
    int order = 13;
    while (order < 21 && (1 << order) < (int) x.size())
        ++order;
    const auto size = (double) (1 << order);

    double s = 0.0, w = 0.0;
    for (int bin = 1; bin <= (1 << (order - 1)); ++bin)
    {
        const auto f = bin * sampleRate / size;
        // Bins outside 80 Hz to 6 kHz add neither power nor weight, so an IR with its energy
        // elsewhere measures as very quiet.
        if (f < 80.0 || f > 6000.0)
            continue;

        std::complex<double> sum = 0.0;
        // The sum stops at the IR's end. The zero padding up to the transform size would add
        // nothing, yet it still sets the bin spacing through `size`.
        for (size_t n = 0; n < x.size(); ++n)
            sum += x[n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * bin * (double) n / size);

        const auto f2 = f * f;
        // The A-weighting curve as an amplitude factor. A constant factor on it would cancel,
        // because the weighted power is divided by the sum of the weights.
        const auto a = 12194.0 * 12194.0 * f2 * f2
                     / ((f2 + 20.6 * 20.6) * std::sqrt ((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) * (f2 + 12194.0 * 12194.0));
        // Squared to weight power, and divided by f so that octaves count alike although a higher
        // octave holds more bins.
        const auto weight = a * a / f;
        s += std::norm (sum) * weight;
        w += weight;
    }
    // Without measurable power in the band the result is the target itself, so the gain derived
    // from it becomes 0 dB instead of running to infinity.
    return (w > 0.0 && s > 1.0e-30) ? 10.0 * std::log10 (s / w) : -11.5237;
}

/** The whole preparation in double precision, for IRs without quiet edges. */
std::vector<double> referenceNormalise (const std::vector<float>& input, double sampleRate, double* gainDbOut = nullptr)
{
    std::vector<double> x (input.begin(), input.end());
    // Brings the energy to 0.125 squared, which is 1/64, before the loudness is measured. The
    // input must hold a non-zero sample, or this divides by zero.
    const auto scale = 0.125 / std::sqrt (energyOf (x));
    for (auto& v : x)
        v *= scale;

    double gainDb = 0.0;
    // The gain is what is missing to the target of -11.5237 dB, held within 12 dB either way: a
    // loudness of -15.5237 gives +4 dB, one of -30 gives the full +12 dB. With a rate of 0 there
    // is no frequency scale, so the gain stays at 0 dB.
    if (sampleRate > 0.0)
        gainDb = juce::jlimit (-12.0, 12.0, -11.5237 - referenceLoudnessDb (x, sampleRate));

    for (auto& v : x)
        v *= std::pow (10.0, gainDb / 20.0);

    if (gainDbOut != nullptr)
        *gainDbOut = gainDb;
    return x;
}

// The tolerance is a fraction of the expected peak, so tiny samples in the tail are not held to
// their own size. A failed ASSERT leaves this helper only; the calling test goes on.
void expectClose (const std::vector<float>& actual, const std::vector<double>& expected, double relative)
{
    ASSERT_EQ (actual.size(), expected.size());
    double peak = 0.0;
    for (auto v : expected)
        peak = std::max (peak, std::abs (v));
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR (actual[i], expected[i], relative * peak) << "sample " << i;
}

std::vector<float> sine (int length, double frequency, double sampleRate)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate);
    x.back() = 0.5f; // keep the last sample audible so trimming leaves the length alone
    // A sine starts at exactly 0, which trimming would cut off, shifting the result against the
    // reference.
    x.front() = 0.5f;
    return x;
}
} // namespace

//==============================================================================
TEST (IRDecode, ReadsPcmAndFloatEncodingsAndKeepsTheLeftChannel)
{
    const std::vector<float> left { 0.5f, -0.25f, 0.125f, -1.0f, 0.75f };
    // Differs from the left channel at each sample, mostly by sign, so reading the wrong channel
    // or mixing both to mono would be noticed.
    const std::vector<float> right { -0.5f, 0.25f, 0.0f, 1.0f, -0.75f };

    struct Case
    {
        const char* name;
        WavEncoding encoding;
        bool stereo;
        double rate;
        // One quantisation step of the encoding; float files must come back unchanged but for the
        // 1e-7 added at the comparison.
        float tolerance;
    };
    const Case cases[] = {
        { "16-bit mono", WavEncoding::pcm16, false, 44100.0, 1.0f / 32767.0f },
        { "24-bit mono", WavEncoding::pcm24, false, 48000.0, 1.0f / 8388607.0f },
        { "float mono", WavEncoding::float32, false, 96000.0, 0.0f },
        { "16-bit stereo", WavEncoding::pcm16, true, 44100.0, 1.0f / 32767.0f },
        { "float stereo", WavEncoding::float32, true, 192000.0, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto wav = makeWav (c.stereo ? std::vector<std::vector<float>> { left, right }
                                           : std::vector<std::vector<float>> { left },
                                  c.rate, c.encoding);
        // Starts with the wrong shape on purpose: the decoder has to replace 3 channels of 7
        // samples by 1 channel of 5.
        juce::AudioBuffer<float> out (3, 7);
        double rate = 0.0;
        ASSERT_TRUE (decodeEmbeddedWav (wav.getData(), wav.getSize(), out, rate)) << c.name;
        EXPECT_EQ (rate, c.rate) << c.name;
        ASSERT_EQ (out.getNumChannels(), 1) << c.name;
        ASSERT_EQ (out.getNumSamples(), (int) left.size()) << c.name;
        for (int i = 0; i < out.getNumSamples(); ++i)
            EXPECT_NEAR (out.getSample (0, i), left[(size_t) i], c.tolerance + 1.0e-7f) << c.name << " sample " << i;
    }
}

TEST (IRDecode, CutsLongFilesToTheFirstMebisample)
{
    const int length = tonvik::ir::maxDecodedSamples + 5000;
    std::vector<float> samples ((size_t) length);
    // A ramp that repeats after 1000 samples. Neighbours differ, so a cut that is off by one
    // sample shows in the last value, which is 0.575 at index 1048575.
    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = (float) ((i % 1000) / 1000.0);

    const auto wav = makeWav ({ samples }, 48000.0, WavEncoding::float32);
    juce::AudioBuffer<float> out;
    double rate = 0.0;
    ASSERT_TRUE (decodeEmbeddedWav (wav.getData(), wav.getSize(), out, rate));
    // Written as a number instead of the constant, so that changing the constant makes this test
    // fail.
    ASSERT_EQ (out.getNumSamples(), 1 << 20);
    EXPECT_EQ (out.getSample (0, (1 << 20) - 1), samples[(size_t) (1 << 20) - 1]);
}

TEST (IRDecode, RejectsBytesThatAreNoSoundWav)
{
    const auto good = makeWav ({ { 0.5f, 0.25f, 0.1f } }, 44100.0);

    auto truncated = good;
    truncated.setSize (good.getSize() - 4); // the data chunk now runs past the end

    auto hugeChunk = good;
    // The size bytes read little-endian as 0x7fffffff, while nothing follows the eight header
    // bytes. The sound before this chunk is intact, yet the whole file must be refused.
    hugeChunk.append ("LIST\xff\xff\xff\x7f", 8); // a chunk that claims 2 GB

    juce::MemoryBlock garbage (128, true);
    garbage.fillWith (0x33);

    for (const auto* bytes : { &truncated, &hugeChunk, &garbage })
    {
        juce::AudioBuffer<float> out;
        double rate = 0.0;
        EXPECT_FALSE (decodeEmbeddedWav (bytes->getData(), bytes->getSize(), out, rate));
    }

    juce::AudioBuffer<float> out;
    double rate = 0.0;
    EXPECT_FALSE (decodeEmbeddedWav (nullptr, 0, out, rate));
}

//==============================================================================
TEST (IRNormalise, MatchesTheDoublePrecisionReferenceWithinAndAtTheClamps)
{
    // Alternating signs are a tone at half the sample rate, 22050 Hz here, far above the 6 kHz
    // where the measurement ends. The gain wanted is therefore beyond the upper clamp.
    std::vector<float> alternating (64);
    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = (i % 2 == 0) ? 1.0f : -1.0f;

    struct Case
    {
        const char* name;
        std::vector<float> ir;
        double rate;
        double expectedGainDb; // NaN: inside the clamps, the loudness lands on the target
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // At 2 MHz the 8192-point transform has bins 244 Hz apart, so 24 of them lie in the measured
    // band and the 1 kHz tone dominates them. That makes it loud enough for the lower clamp. The
    // last case has no rate and so gets the energy scaling without a loudness gain.
    const Case cases[] = {
        { "noise burst", decayingNoise (600, 44100.0, 7), 44100.0, nan },
        { "two taps at 48 kHz", { 1.0f, 0.3f, -0.2f }, 48000.0, nan },
        { "energy only above the band", alternating, 44100.0, 12.0 },
        { "a tone at a very high rate", sine (8192, 1000.0, 2.0e6), 2.0e6, -12.0 },
        { "no sample rate", decayingNoise (300, 44100.0, 3), 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        auto buffer = toBuffer (c.ir);
        ASSERT_TRUE (normaliseIR (buffer, c.rate)) << c.name;

        double gainDb = 0.0;
        const auto expected = referenceNormalise (c.ir, c.rate, &gainDb);
        expectClose (toVector (buffer), expected, 1.0e-4);

        const auto energy = energyOf ({ expected.begin(), expected.end() });
        std::vector<double> actual (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        // NaN never equals itself, so the marker has to be tested with isnan.
        if (std::isnan (c.expectedGainDb))
        {
            // Makes sure the case really lies between the clamps; at a clamp the loudness would
            // miss the target and the next check would mean nothing.
            ASSERT_LT (std::abs (gainDb), 12.0) << c.name;
            EXPECT_NEAR (referenceLoudnessDb (actual, c.rate), -11.5237, 0.01) << c.name;
        }
        else
        {
            EXPECT_NEAR (gainDb, c.expectedGainDb, 1.0e-9) << c.name;
            // Before the gain the energy is 1/64, so energy times 64 is the applied gain alone: at
            // +12 dB the energy is about 0.2476, and 10 log10 (0.2476 * 64) gives 12 again.
            EXPECT_NEAR (10.0 * std::log10 (energyOf (actual) * 64.0), c.expectedGainDb, 0.001) << c.name;
        }
        EXPECT_NEAR (energyOf (actual), energy, energy * 1.0e-4) << c.name;
    }
}

TEST (IRNormalise, TrimsQuietEdgesAndKeepsOneChannel)
{
    juce::AudioBuffer<float> buffer (2, 10);
    // A new AudioBuffer's samples are not initialised, and stray values could count as audible
    // edges.
    buffer.clear();
    // The zero inside must survive, as trimming works from the ends only. The last value is just
    // loud enough to stay, while the 0.00009 samples placed further out are too quiet.
    const float body[] = { 0.5f, 0.0f, -0.25f, 0.00012f };
    for (int i = 0; i < 4; ++i)
        buffer.setSample (0, 3 + i, body[i]);
    buffer.setSample (0, 1, 0.00009f);
    buffer.setSample (0, 8, -0.00009f);
    // If this sample counted, the IR would start at 0 and come out 7 samples long instead of 4.
    buffer.setSample (1, 0, 1.0f); // the second channel plays no part

    // A rate of 0 leaves out the loudness gain, so trimming and energy scaling are tested alone
    // and a tighter tolerance holds.
    ASSERT_TRUE (normaliseIR (buffer, 0.0));
    ASSERT_EQ (buffer.getNumChannels(), 1);
    ASSERT_EQ (buffer.getNumSamples(), 4);

    const auto expected = referenceNormalise ({ body, body + 4 }, 0.0);
    expectClose (toVector (buffer), expected, 1.0e-6);
}

TEST (IRNormalise, FailsOnInaudibleOrEmptyIRs)
{
    auto quiet = toBuffer (std::vector<float> (50, 0.00009f));
    EXPECT_FALSE (normaliseIR (quiet, 44100.0));
    // After a failure the buffer holds a single zero sample, not the rejected input, so a caller
    // that goes on using it gets silence.
    EXPECT_EQ (quiet.getNumSamples(), 1);
    EXPECT_EQ (quiet.getSample (0, 0), 0.0f);

    // Audible, but the trimmed energy stays below 1e-8.
    auto faint = toBuffer ({ 0.0f, 0.0001f, 0.0f });
    // As a float, 0.0001 is stored slightly too small, so its square falls just short of 1e-8.
    EXPECT_FALSE (normaliseIR (faint, 44100.0));

    juce::AudioBuffer<float> empty;
    EXPECT_FALSE (normaliseIR (empty, 44100.0));

    // A single audible sample is a valid one-sample IR.
    auto single = toBuffer ({ 0.0f, 0.5f, 0.0f });
    ASSERT_TRUE (normaliseIR (single, 44100.0));
    EXPECT_EQ (single.getNumSamples(), 1);
}

TEST (IRNormalise, LongestLegalUserIRIsMeasuredWithoutOverrunningTheTransform)
{
    // 3 s at 384 kHz: more samples than a 2^20-point transform holds. Padding with
    // near-silence leaves the spectrum's shape alone, so the gain matches the burst's.
    const double rate = 384000.0;
    const auto burst = decayingNoise (4000, rate, 11);

    // 1152000 samples against the 1048576 of a 2^20-point transform, so the next size up is
    // needed.
    std::vector<float> longIR ((size_t) (3 * 384000), 0.0f);
    std::copy (burst.begin(), burst.end(), longIR.begin());
    // Loud enough to keep trimming from cutting the long silence, but its energy of 4e-8 hardly
    // affects the gain.
    longIR.back() = 0.0002f;

    auto longBuffer = toBuffer (longIR);
    auto burstBuffer = toBuffer (burst);
    ASSERT_TRUE (normaliseIR (longBuffer, rate));
    ASSERT_TRUE (normaliseIR (burstBuffer, rate));
    ASSERT_EQ (longBuffer.getNumSamples(), (int) longIR.size());

    // One per cent of the first sample leaves room for the small gain difference that comes from
    // measuring the two lengths on bins of different spacing.
    for (int i = 0; i < (int) burst.size(); ++i)
        ASSERT_NEAR (longBuffer.getSample (0, i), burstBuffer.getSample (0, i), 0.01f * std::abs (burstBuffer.getSample (0, 0)));
}

//==============================================================================
TEST (IRResample, MovesEverySampleByTheSameDelayUpToTheLast)
{
    // Two clicks, the second on the IR's last sample, at places that land on whole output
    // samples: each gives the same causal response starting there (nothing before it, the
    // last one whole, a constant kept as it is), delayed as much at every pair of rates, and
    // longer as the band limit is stretched below 44.1 kHz.
    struct Case
    {
        double from, to;
        int first, last;          // input places of the clicks; the IR ends at `last`
        int firstOut, lastOut;    // where they land
    };
    // The places are equal times at both rates: 147 samples at 44.1 kHz and 160 at 48 kHz are both
    // 1/300 s. The 32 kHz case uses 1/100 s, which is 441 and 320 samples.
    const Case cases[] = {
        { 44100.0, 44100.0, 147, 1470, 147, 1470 },
        { 44100.0, 48000.0, 147, 1470, 160, 1600 },
        { 44100.0, 96000.0, 147, 1470, 320, 3200 },
        { 48000.0, 44100.0, 160, 1600, 147, 1470 },
        { 88200.0, 44100.0, 294, 2940, 147, 1470 },
        { 96000.0, 96000.0, 320, 3200, 320, 3200 },
        { 384000.0, 44100.0, 1280, 12800, 147, 1470 },
        { 22050.0, 48000.0, 147, 1470, 320, 3200 },
        { 44100.0, 32000.0, 441, 4410, 320, 3200 },
    };

    const auto delay = bandlimit::delayFor (44100.0, 44100.0);
    EXPECT_GT (delay, 40.0e-6);
    EXPECT_LT (delay, 90.0e-6);

    for (const auto& c : cases)
    {
        const auto label = std::to_string ((int) c.from) + " Hz to " + std::to_string ((int) c.to) + " Hz";
        juce::AudioBuffer<float> ir (1, c.last + 1);
        ir.clear();
        ir.setSample (0, c.first, 1.0f);
        ir.setSample (0, c.last, 1.0f);

        juce::AudioBuffer<float> out;
        ASSERT_TRUE (resampleIR (ir, c.from, c.to, out)) << label;
        const auto x = toVector (out);
        // The second click's response starts at `lastOut` and runs to the end of the output, so
        // what remains from there is the length of one response.
        const auto responseLength = (int) x.size() - c.lastOut;
        ASSERT_GT (responseLength, (int) (0.001 * c.to)) << label;

        for (int i = 0; i < c.firstOut; ++i)
            ASSERT_EQ (x[(size_t) i], 0.0f) << label << " at " << i;

        double sum = 0.0, moment = 0.0, peak = 0.0;
        // Measures the first click's response: its sum is the gain for a constant, and its moment
        // over its sum is the centre of the response in output samples.
        for (int i = 0; i < responseLength; ++i)
        {
            const auto v = (double) x[(size_t) (c.firstOut + i)];
            sum += v;
            moment += i * v;
            peak = std::max (peak, std::abs (v));
        }
        // Begins ahead of the clicks, where the first response is preceded by exact zeros. The
        // first response must thus have died away before the second starts, or the two stretches
        // would differ.
        for (int i = -c.firstOut / 2; i < responseLength; ++i)
            ASSERT_NEAR (x[(size_t) (c.lastOut + i)], x[(size_t) (c.firstOut + i)], 1.0e-5 * peak) << label << " at " << i;

        // One input sample stands for to / from output samples, so a constant keeps its level only
        // if the response sums to that ratio, 0.5 from 88.2 to 44.1 kHz.
        EXPECT_NEAR (sum, c.to / c.from, 1.0e-4 * c.to / c.from) << label;
        // Dividing by the output rate turns the centre into seconds. The delay grows as the lowest
        // of the three rates falls below 44.1 kHz: it doubles for a file at 22.05 kHz.
        EXPECT_NEAR (moment / sum / c.to, delay * 44100.0 / std::min ({ 44100.0, c.from, c.to }), 0.5e-6) << label;
    }

    juce::AudioBuffer<float> out, one (1, 1);
    EXPECT_FALSE (resampleIR (one, 0.0, 48000.0, out));
    EXPECT_FALSE (resampleIR (one, 44100.0, -1.0, out));
    EXPECT_FALSE (resampleIR (juce::AudioBuffer<float>(), 44100.0, 48000.0, out));
    // NaN compares false with any number, so a plain test for rates of zero or less would let it
    // through.
    EXPECT_FALSE (resampleIR (one, std::nan (""), 48000.0, out));
    EXPECT_FALSE (resampleIR (one, 1.0e9, 48000.0, out));
}

TEST (IRFetch, PlaysThePreparedIRThroughTheBandLimitAtTheTargetRate)
{
    const TestCatalogue catalogue (44100.0);

    juce::AudioBuffer<float> prepared;
    double rate = 0.0;
    const auto& noise = catalogue.entries[TestCatalogue::noise - 1];
    ASSERT_TRUE (decodeEmbeddedWav (noise.data, noise.size, prepared, rate));
    ASSERT_TRUE (normaliseIR (prepared, rate));

    // 44100.4 is close to the file's rate but not equal; it must be passed on as it is, not
    // rounded to the file's rate.
    for (const auto target : { 44100.0, 44100.4, 48000.0, 192000.0 })
    {
        juce::AudioBuffer<float> fetched, played;
        ASSERT_TRUE (fetchIRForAnalysis (TestCatalogue::noise, 0, nullptr, fetched, target, catalogue.entries));
        ASSERT_TRUE (resampleIR (prepared, rate, target, played));
        // Exact equality is expected because both sides run the same stages on the same input; an
        // extra gain or conversion in the fetch would show.
        EXPECT_EQ (toVector (fetched), toVector (played)) << target;
    }

    juce::AudioBuffer<float> none;
    EXPECT_FALSE (fetchIRForAnalysis (TestCatalogue::noise, 0, nullptr, none, 0.0, catalogue.entries));
    EXPECT_FALSE (fetchIRForAnalysis (TestCatalogue::garbage, 0, nullptr, none, 48000.0, catalogue.entries));
    // With an empty catalogue there is no entry to clamp the index to, so the fetch fails.
    EXPECT_FALSE (fetchIRForAnalysis (1, 0, nullptr, none, 48000.0, std::vector<FactoryIR> {}));
}

TEST (IRFetch, ClampsFactoryIndexesAndReadsUserIRsFromTheBank)
{
    const TestCatalogue catalogue (48000.0);

    const auto fetch = [&] (int factoryIndex, int userIndex, const CabCore::UserIRBank* bank, juce::AudioBuffer<float>& out)
    {
        return fetchIRForAnalysis (factoryIndex, userIndex, bank, out, 48000.0, catalogue.entries);
    };

    // A catalogue of two puts the upper limit at 2, so index 99 has to land on the second entry.
    const std::vector<FactoryIR> two { catalogue.entries[TestCatalogue::taps02 - 1], catalogue.entries[TestCatalogue::taps03 - 1] };
    const auto fetchFactory = [&] (int index)
    {
        juce::AudioBuffer<float> out;
        EXPECT_TRUE (fetchIRForAnalysis (index, 0, nullptr, out, 48000.0, two));
        return toVector (out);
    };
    EXPECT_EQ (fetchFactory (-3), fetchFactory (1));
    EXPECT_EQ (fetchFactory (0), fetchFactory (1));
    EXPECT_EQ (fetchFactory (99), fetchFactory (2));
    // Without this the comparisons above would also pass if the index were ignored.
    EXPECT_NE (fetchFactory (1), fetchFactory (2));

    CabCore::UserIRBank bank;
    CabCore::UserIRBank::IRList irs;
    irs.push_back (makeUserIR ({ 0.5f, 0.25f }, 48000.0, "one"));
    auto longer = decayingNoise (400, 96000.0, 5);
    longer.back() = 0.5f;
    irs.push_back (makeUserIR (longer, 96000.0, "two"));
    bank.publish (std::move (irs));

    const auto played = [] (const std::vector<float>& normalised, double rate)
    {
        juce::AudioBuffer<float> out;
        EXPECT_TRUE (resampleIR (toBuffer (normalised), rate, 48000.0, out));
        return toVector (out);
    };
    juce::AudioBuffer<float> user;
    ASSERT_TRUE (fetch (1, 1, &bank, user));
    const auto reference = referenceNormalise ({ 0.5f, 0.25f }, 48000.0);
    // Even at equal rates the fetched IR has gone through the band limit, so the reference must
    // take the same step.
    const auto expected = played ({ reference.begin(), reference.end() }, 48000.0);
    expectClose (toVector (user), { expected.begin(), expected.end() }, 1.0e-4);

    juce::AudioBuffer<float> resampled, longerPrepared = toBuffer (longer);
    ASSERT_TRUE (fetch (1, 2, &bank, resampled));
    ASSERT_TRUE (normaliseIR (longerPrepared, 96000.0));
    EXPECT_EQ (toVector (resampled), played (toVector (longerPrepared), 96000.0));

    juce::AudioBuffer<float> missing;
    // User indexes are not clamped as factory ones are: the third of two IRs is a failure.
    EXPECT_FALSE (fetch (1, 3, &bank, missing));
    // A user index without a bank fails too, and does not fall back to the valid factory index
    // beside it.
    EXPECT_FALSE (fetch (1, 1, nullptr, missing));
}
