// A cab played at any rate must sound as its file does: the same spectrum, no aliases, the
// factory cabs as loud as each other, and IRs of one recording at different rates in step.
#include "cabpath/TestIRs.h"
#include "engine/cabpath/BandLimitedResampler.h"
#include "engine/cabpath/CabEngine.h"
#include "engine/cabpath/IRPreparation.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

using namespace tonvik::test;

namespace resampledIR
{
constexpr double pi = juce::MathConstants<double>::pi;

std::vector<float> fileSamples (const FactoryIR& entry, double& rate)
{
    juce::AudioBuffer<float> buffer;
    EXPECT_TRUE (decodeEmbeddedWav (entry.data, entry.size, buffer, rate)) << entry.name;
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}
struct CabChoice
{
    int factoryIndex = 1;
    int userIndex = 0; // 0: the factory IR
};

/** The cab engine's impulse response over `seconds`, taken after the first engines' fade-in:
    cab 1 alone, or blended with cab 2 at `blend`, every other stage neutral (level 0 dB, no
    delay, no flip). Both cabs read user IRs from `bank`. */
std::vector<float> playedImpulseResponse (double rate, CabChoice cab1, double seconds, const CabCore::UserIRBank* bank = nullptr,
                                          const CabChoice* cab2 = nullptr, float blend = 0.0f)
{
    constexpr int blockSize = 128;
    CabParamSnapshot s;
    s.cab1Index = cab1.factoryIndex;
    s.cab1On = true;
    if (cab2 != nullptr)
    {
        s.cab2Index = cab2->factoryIndex;
        s.cab2On = true;
        s.cabBlend = blend;
    }

    CabEngine engine;
    const CabChoice* choices[] = { &cab1, cab2 };
    for (int c = 1; c <= 2; ++c)
    {
        engine.getSlot (c).setBank (bank);
        if (choices[c - 1] != nullptr && choices[c - 1]->userIndex > 0)
            engine.getSlot (c).requestUserIR (choices[c - 1]->userIndex);
    }
    engine.prepare ({ rate, (juce::uint32) blockSize, 1 });
    engine.setParameters (s, rate);
    for (int c = 1; c <= 2; ++c)
        if (choices[c - 1] != nullptr)
            engine.getSlot (c).loadInitialIRs (choices[c - 1]->factoryIndex);

    const auto run = [&] (std::vector<float>& x)
    {
        for (size_t start = 0; start < x.size(); start += blockSize)
        {
            float* channels[] = { x.data() + start };
            engine.process (juce::dsp::AudioBlock<float> (channels, 1, std::min ((size_t) blockSize, x.size() - start)), s);
        }
    };

    std::vector<float> silence ((size_t) (0.1 * rate) / blockSize * blockSize, 0.0f);
    run (silence);
    std::vector<float> response ((size_t) (seconds * rate), 0.0f);
    response[0] = 1.0f;
    run (response);
    return response;
}

/** Power spectrum |X(f)|^2 of `x` zero-padded to at least `seconds` (2 s: bins under 0.5 Hz at every
    rate, so that bands of files and of what is played at other rates hold as many), on bins of rate / size. */
struct Spectrum
{
    Spectrum (const std::vector<float>& x, double rateIn, double seconds = 2.0) : rate (rateIn)
    {
        int order = 16;
        while ((1 << order) < (int) x.size() || (1 << order) < seconds * rate)
            ++order;
        size = 1 << order;
        std::vector<float> data ((size_t) size * 2, 0.0f);
        std::copy (x.begin(), x.end(), data.begin());
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data(), true);
        power.resize ((size_t) size / 2 + 1);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] = (double) data[k] * (double) data[k];
    }

    double frequencyOf (size_t bin) const { return (double) bin * rate / size; }

    /** Mean power of the bins from `lo` to `hi` Hz, in dB. */
    double bandDb (double lo, double hi) const
    {
        double sum = 0.0;
        int count = 0;
        for (auto k = (size_t) std::ceil (lo * size / rate); k < power.size() && frequencyOf (k) < hi; ++k, ++count)
            sum += power[k];
        return 10.0 * std::log10 (std::max (sum / std::max (1, count), 1.0e-300));
    }

    /** The largest bin from `lo` to `hi` Hz, in dB. */
    double peakDb (double lo, double hi) const
    {
        double largest = 1.0e-300;
        for (auto k = (size_t) std::ceil (lo * size / rate); k < power.size() && frequencyOf (k) <= hi; ++k)
            largest = std::max (largest, power[k]);
        return 10.0 * std::log10 (largest);
    }

    /** A-weighted loudness as the IR preparation measures it (80 Hz to 6 kHz). */
    double aWeightedDb() const
    {
        double s = 0.0, w = 0.0;
        for (size_t k = 1; k < power.size(); ++k)
        {
            const auto f = frequencyOf (k);
            if (f < 80.0 || f > 6000.0)
                continue;
            const auto f2 = f * f;
            const auto a = 12194.0 * 12194.0 * f2 * f2
                         / ((f2 + 20.6 * 20.6) * std::sqrt ((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) * (f2 + 12194.0 * 12194.0));
            s += power[k] * a * a / f;
            w += a * a / f;
        }
        return 10.0 * std::log10 (s / w);
    }

    double rate;
    int size = 0;
    std::vector<double> power;
};

constexpr int bandCount = 45;

double bandCentre (size_t band)
{
    return 1000.0 * std::pow (2.0, ((int) band - 20) / 6.0);
}

/** Where the band limit's flat band ends for an IR from `fileRate` played at `rate`: 17 kHz, and
    as much lower as the lower rate is below 44.1 kHz. */
double flatBandTop (double fileRate, double rate)
{
    return 17000.0 * std::min (1.0, std::min (fileRate, rate) / 44100.0);
}

/** Band levels in 1/6 octaves centred on 1 kHz * 2^(k/6), from 99 Hz to 16 kHz or the last band
    that ends below `top`, relative to the 1 kHz band unless `absolute`. */
std::vector<double> sixthOctaveBands (const Spectrum& s, bool absolute = false, double top = 17000.0)
{
    std::vector<double> bands;
    for (int k = -20; k <= 24; ++k)
    {
        const auto centre = 1000.0 * std::pow (2.0, k / 6.0);
        const auto upper = centre * std::pow (2.0, 1.0 / 12.0);
        if (upper > top)
            break;
        bands.push_back (s.bandDb (centre * std::pow (2.0, -1.0 / 12.0), upper));
    }
    const auto reference = absolute ? 0.0 : bands[20];
    for (auto& b : bands)
        b -= reference;
    return bands;
}

struct Deviation
{
    double db = 0.0; // the largest, either sign
    size_t band = 0;

    void takeLarger (const Deviation& other)
    {
        if (std::abs (other.db) > std::abs (db))
            *this = other;
    }
};

Deviation largestDeviation (const std::vector<double>& a, const std::vector<double>& b)
{
    Deviation d;
    for (size_t i = 0; i < a.size(); ++i)
        d.takeLarger ({ a[i] - b[i], i });
    return d;
}

std::vector<float> toVector (const juce::AudioBuffer<float>& buffer)
{
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

/** What the engine plays: the analysis path's IR times the rates' ratio. */
std::vector<float> preparedAsPlayed (int factoryIndex, int userIndex, const CabCore::UserIRBank* bank, double fileRate, double rate)
{
    juce::AudioBuffer<float> ir;
    EXPECT_TRUE (fetchIRForAnalysis (factoryIndex, userIndex, bank, ir, rate));
    ir.applyGain ((float) (fileRate / rate));
    return toVector (ir);
}

/** Energy of the difference against the energy of `expected`, in dB; `played` runs on in silence. */
double differenceDb (const std::vector<float>& played, const std::vector<float>& expected)
{
    double error = 0.0, energy = 0.0;
    for (size_t i = 0; i < std::max (played.size(), expected.size()); ++i)
    {
        const auto e = i < expected.size() ? (double) expected[i] : 0.0;
        const auto p = i < played.size() ? (double) played[i] : 0.0;
        error += (p - e) * (p - e);
        energy += e * e;
    }
    return 10.0 * std::log10 (std::max (error, 1.0e-300) / energy);
}

void report (const std::string& label, double measured, double limit)
{
    std::printf ("%-76s %9.3f dB (limit %g)\n", label.c_str(), measured, limit);
    ::testing::Test::RecordProperty (label, std::to_string (measured));
}

/** The factory cabs' samples as user IRs of another rate. */
void publishFactorySamplesAt (CabCore::UserIRBank& bank, double rate)
{
    CabCore::UserIRBank::IRList irs;
    for (const auto& entry : getFactoryIRs())
    {
        double fileRate = 0.0;
        irs.push_back (makeUserIR (fileSamples (entry, fileRate), rate, entry.name));
    }
    bank.publish (std::move (irs));
}


/** One recording read at `rate`: the factory cab's samples through a linear-phase low-pass of
    this test's own (a Kaiser-windowed sinc, flat to about 18 kHz and 100 dB down from 21 kHz,
    its delay left in), a continuous signal that two files of different rates both hold whole.
    Both files start at the same instant, on a sample loud enough not to be trimmed. */
std::vector<float> recordingAt (const std::vector<float>& samples, double rate)
{
    constexpr double fileRate = 44100.0, cutoff = 19500.0, beta = 10.0;
    constexpr double halfLength = 39.5 / (2.0 * cutoff); // the sinc's edge at a peak, not a zero
    const auto i0 = [] (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; term > 1.0e-17 * sum; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    };
    const auto lowpass = [&] (double t) // 1/s, unit gain at DC
    {
        const auto r = t / halfLength - 1.0;
        if (std::abs (r) > 1.0)
            return 0.0;
        const auto x = 2.0 * pi * cutoff * (t - halfLength);
        const auto sinc = x == 0.0 ? 1.0 : std::sin (x) / x;
        return 2.0 * cutoff * sinc * i0 (beta * std::sqrt (1.0 - r * r)) / i0 (beta);
    };

    const auto length = (size_t) (((double) samples.size() / fileRate + 2.0 * halfLength) * rate);
    std::vector<double> x (length);
    for (size_t m = 0; m < length; ++m)
    {
        const auto t = (double) m / rate;
        const auto last = std::min ((long) samples.size() - 1, (long) std::floor (t * fileRate));
        for (auto n = std::max (0L, (long) std::ceil ((t - 2.0 * halfLength) * fileRate)); n <= last; ++n)
            x[m] += samples[(size_t) n] * lowpass (t - (double) n / fileRate) / fileRate;
    }
    return { x.begin(), x.end() };
}
} // namespace resampledIR

//==============================================================================
// The IR as it is played (the analysis path's IR, which PlayTheAnalysisPathsIRAtTheRatesRatio holds
// against the engine's impulse response), unpadded, against its file: 1/6-octave bands from 100 Hz
// to 16 kHz (or the flat band's end, below 44.1 kHz), gain matched at 1 kHz, over every factory cab;
// played at a higher rate than its file's, nothing above the file's Nyquist frequency (no images).
// The factory files are at 44.1 kHz; their samples also stand for user files at other rates.
struct BandCase
{
    double fileRate, rate;
};

class ResampledIRBands : public ::testing::TestWithParam<BandCase> {};

TEST_P (ResampledIRBands, KeepEveryFactoryCabsBandsAtTheSessionRate)
{
    using namespace resampledIR;
    const auto c = GetParam();
    const auto& factory = getFactoryIRs();
    ASSERT_EQ (factory.size(), 25u);

    CabCore::UserIRBank bank;
    const bool user = c.fileRate != 44100.0;
    if (user)
        publishFactorySamplesAt (bank, c.fileRate);

    const auto top = flatBandTop (c.fileRate, c.rate);
    const auto fileNyquist = c.fileRate / 2.0;
    Deviation worst;
    std::string worstCab, loudestImageCab;
    double loudestImage = -400.0;
    for (const auto& entry : factory)
    {
        double rate = 0.0;
        const auto fileBands = sixthOctaveBands (Spectrum (fileSamples (entry, rate), c.fileRate), false, top);
        const Spectrum played (preparedAsPlayed (entry.index, user ? entry.index : 0, &bank, c.fileRate, c.rate), c.rate);
        const auto d = largestDeviation (sixthOctaveBands (played, false, top), fileBands);
        if (std::abs (d.db) > std::abs (worst.db))
            worstCab = entry.name.toStdString();
        worst.takeLarger (d);

        if (c.rate > c.fileRate)
        {
            const auto image = played.peakDb (fileNyquist, c.rate / 2.0) - played.peakDb (0.0, fileNyquist);
            if (image > loudestImage)
                loudestImageCab = entry.name.toStdString();
            loudestImage = std::max (loudestImage, image);
        }
    }

    char label[160];
    std::snprintf (label, sizeof (label), "%g kHz files at %g kHz, largest band off the file (%s, %.0f Hz)",
                   c.fileRate / 1000.0, c.rate / 1000.0, worstCab.c_str(), bandCentre (worst.band));
    report (label, worst.db, 0.2);
    EXPECT_LE (std::abs (worst.db), 0.2) << label;

    if (c.rate > c.fileRate)
    {
        std::snprintf (label, sizeof (label), "%g kHz files at %g kHz, loudest level above %g kHz below the peak (%s)",
                       c.fileRate / 1000.0, c.rate / 1000.0, fileNyquist / 1000.0, loudestImageCab.c_str());
        report (label, loudestImage, -80.0);
        EXPECT_LE (loudestImage, -80.0) << label;
    }
}

INSTANTIATE_TEST_SUITE_P (ResampledIRs, ResampledIRBands,
                          ::testing::Values (BandCase { 44100.0, 44100.0 }, BandCase { 44100.0, 48000.0 },
                                             BandCase { 44100.0, 88200.0 }, BandCase { 44100.0, 96000.0 },
                                             BandCase { 44100.0, 176400.0 }, BandCase { 44100.0, 192000.0 },
                                             BandCase { 48000.0, 44100.0 }, BandCase { 96000.0, 48000.0 },
                                             BandCase { 22050.0, 48000.0 }, BandCase { 44100.0, 32000.0 }),
                          [] (const auto& info)
                          { return "Files" + std::to_string ((int) info.param.fileRate) + "At" + std::to_string ((int) info.param.rate); });

TEST (ResampledIRs, PlayTheAnalysisPathsIRAtTheRatesRatio)
{
    // A few cabs through the engine (an impulse, cab 1 alone): what it plays is the analysis
    // path's IR times the rates' ratio, so ALIGN measures what is heard and the band table
    // above holds for the IR as played.
    using namespace resampledIR;
    CabCore::UserIRBank bank;
    publishFactorySamplesAt (bank, 48000.0);

    struct Case
    {
        int factoryIndex, userIndex;
        double fileRate, rate;
    };
    const Case cases[] = {
        { 1, 0, 44100.0, 44100.0 }, { 6, 0, 44100.0, 48000.0 }, { 13, 0, 44100.0, 96000.0 },
        { 25, 0, 44100.0, 192000.0 }, { 1, 6, 48000.0, 44100.0 },
    };

    for (const auto& c : cases)
    {
        const auto expected = preparedAsPlayed (c.factoryIndex, c.userIndex, &bank, c.fileRate, c.rate);
        const auto played = playedImpulseResponse (c.rate, { c.factoryIndex, c.userIndex }, (double) expected.size() / c.rate + 0.05, &bank);

        const auto label = "cab " + std::to_string (c.userIndex > 0 ? c.userIndex : c.factoryIndex) + ", "
                         + std::to_string ((int) c.fileRate) + " Hz file at " + std::to_string ((int) c.rate) + " Hz";
        report (label + ", played against the analysis path's IR", differenceDb (played, expected), -100.0);
        EXPECT_LE (differenceDb (played, expected), -100.0) << label;

        double rate = 0.0;
        const auto file = fileSamples (getFactoryIRs()[(size_t) (c.userIndex > 0 ? c.userIndex : c.factoryIndex) - 1], rate);
        const auto d = largestDeviation (sixthOctaveBands (Spectrum (played, c.rate)), sixthOctaveBands (Spectrum (file, c.fileRate)));
        report (label + ", played, largest band off the file", d.db, 0.2);
        EXPECT_LE (std::abs (d.db), 0.2) << label;
    }
}

TEST (ResampledIRs, KeepTheFactoryCabsAsLoudAtEveryRate)
{
    // A-weighted loudness of each cab as played: the 25 within 0.3 dB of each other, and each as
    // loud at every rate as at its file's own.
    using namespace resampledIR;
    const auto& factory = getFactoryIRs();

    std::vector<double> native;
    for (const auto& entry : factory)
        native.push_back (Spectrum (preparedAsPlayed (entry.index, 0, nullptr, 44100.0, 44100.0), 44100.0, 0.0).aWeightedDb());

    for (const auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        double lowest = 1.0e9, highest = -1.0e9, moved = 0.0;
        for (const auto& entry : factory)
        {
            const auto loudness = Spectrum (preparedAsPlayed (entry.index, 0, nullptr, 44100.0, rate), rate, 0.0).aWeightedDb();
            lowest = std::min (lowest, loudness);
            highest = std::max (highest, loudness);
            moved = std::max (moved, std::abs (loudness - native[(size_t) entry.index - 1]));
        }
        const auto at = " at " + std::to_string ((int) rate) + " Hz";
        report ("factory cabs, A-weighted loudness spread" + at, highest - lowest, 0.3);
        report ("factory cabs, largest loudness change from 44.1 kHz" + at, moved, 0.05);
        EXPECT_LE (highest - lowest, 0.3) << at;
        EXPECT_LE (moved, 0.05) << at;
    }
}

TEST (ResampledIRs, FoldNothingDownFromAboveTheSessionsNyquist)
{
    // A user IR of a 1 kHz burst and, as loud, one that the session's rate cannot hold and that
    // must not fold down into the band from 2 kHz to `quietTop`, where the file holds nothing.
    using namespace resampledIR;
    struct Case
    {
        double fileRate, rate, high, quietTop; // `high` folds to rate - high
    };
    const Case cases[] = {
        { 96000.0, 44100.0, 30000.0, 20000.0 },
        { 44100.0, 32000.0, 18000.0, 16000.0 },
    };

    for (const auto& c : cases)
    {
        std::vector<float> user ((size_t) (0.05 * c.fileRate));
        for (size_t i = 0; i < user.size(); ++i)
        {
            const auto window = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) user.size());
            user[i] = (float) (0.5 * window * (std::sin (2.0 * pi * 1000.0 * (double) i / c.fileRate)
                                               + std::sin (2.0 * pi * c.high * (double) i / c.fileRate)));
        }
        CabCore::UserIRBank bank;
        CabCore::UserIRBank::IRList irs;
        irs.push_back (makeUserIR (user, c.fileRate, "tones"));
        bank.publish (std::move (irs));

        char label[160];
        std::snprintf (label, sizeof (label), "%g kHz user IR at %g kHz, largest level from 2 to %g kHz below its tone",
                       c.fileRate / 1000.0, c.rate / 1000.0, c.quietTop / 1000.0);

        // The bursts' sidebands are far below.
        const Spectrum file (user, c.fileRate);
        EXPECT_LT (file.peakDb (2000.0, c.quietTop) - file.peakDb (0.0, 2000.0), -100.0) << label;

        const Spectrum played (playedImpulseResponse (c.rate, { 1, 1 }, 0.2, &bank), c.rate);
        const auto alias = played.peakDb (2000.0, c.quietTop) - played.peakDb (0.0, 2000.0);
        report (label, alias, -80.0);
        EXPECT_LE (alias, -80.0) << label;
    }
}

TEST (ResampledIRs, DelayEveryOnsetTheSameWhateverTheRates)
{
    // One-sample user IRs at every file rate: at each session rate every one is played as the
    // same response (the band limit, sampled at that rate), which starts on the first sample
    // and is delayed the same at every rate.
    using namespace resampledIR;
    const double fileRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };
    CabCore::UserIRBank bank;
    CabCore::UserIRBank::IRList irs;
    for (const auto fileRate : fileRates)
        irs.push_back (makeUserIR ({ 0.5f }, fileRate, "click"));
    bank.publish (std::move (irs));

    const auto delay = bandlimit::delayFor (44100.0, 44100.0);
    std::printf ("band limit: delay at low frequencies %.1f us\n", delay * 1.0e6);
    EXPECT_GT (delay, 40.0e-6);
    EXPECT_LT (delay, 90.0e-6);

    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto reference = preparedAsPlayed (1, 1, &bank, fileRates[0], rate);
        double worst = -400.0;
        for (size_t i = 0; i < std::size (fileRates); ++i)
        {
            const auto played = preparedAsPlayed (1, (int) i + 1, &bank, fileRates[i], rate);
            worst = std::max (worst, differenceDb (played, reference));

            double sum = 0.0, moment = 0.0;
            for (size_t m = 0; m < played.size(); ++m)
            {
                sum += played[m];
                moment += (double) m * played[m];
            }
            EXPECT_NEAR (moment / sum / rate, delay, 0.5e-6) << fileRates[i] << " Hz file at " << rate << " Hz";
            EXPECT_GT (std::abs (played[0]), 0.0f) << fileRates[i] << " Hz file at " << rate << " Hz";
        }
        const auto label = "one-sample IRs from 44.1 to 384 kHz at " + std::to_string ((int) rate) + " Hz, largest difference";
        report (label, worst, -70.0);
        EXPECT_LE (worst, -70.0) << label;
    }
}

TEST (ResampledIRs, BlendTwoRatesOfOneRecordingWithoutAComb)
{
    // A 44.1 kHz and a 96 kHz file of one recording, blended 50/50 in a 96 kHz session: the blend
    // within 0.5 dB of either cab alone in every 1/6-octave band from 100 Hz to 16 kHz.
    using namespace resampledIR;
    constexpr double rate = 96000.0;
    for (const int cab : { 6, 17 })
    {
        double fileRate = 0.0;
        const auto samples = fileSamples (getFactoryIRs()[(size_t) cab - 1], fileRate);
        auto low = recordingAt (samples, 44100.0), high = recordingAt (samples, rate);
        ASSERT_EQ (low[0], high[0]);
        const auto scale = 1.0e-3f / std::abs (low[0]); // the first samples stay above the trimming threshold
        for (auto* file : { &low, &high })
            for (auto& v : *file)
                v *= scale;

        CabCore::UserIRBank bank;
        CabCore::UserIRBank::IRList irs;
        irs.push_back (makeUserIR (low, 44100.0, "low"));
        irs.push_back (makeUserIR (high, rate, "high"));
        bank.publish (std::move (irs));

        const CabChoice lowCab { 1, 1 }, highCab { 1, 2 };
        const auto seconds = (double) samples.size() / fileRate + 0.05;
        const auto a = sixthOctaveBands (Spectrum (playedImpulseResponse (rate, lowCab, seconds, &bank), rate), true);
        const auto b = sixthOctaveBands (Spectrum (playedImpulseResponse (rate, highCab, seconds, &bank), rate), true);
        const auto blend = sixthOctaveBands (Spectrum (playedImpulseResponse (rate, lowCab, seconds, &bank, &highCab, 0.5f), rate), true);

        auto worst = largestDeviation (blend, a);
        worst.takeLarger (largestDeviation (blend, b));
        char label[160];
        std::snprintf (label, sizeof (label), "cab %d at 44.1 and 96 kHz, 50/50 blend at 96 kHz against either alone (%.0f Hz)",
                       cab, bandCentre (worst.band));
        report (label, worst.db, 0.5);
        EXPECT_LE (std::abs (worst.db), 0.5) << label;
    }
}
