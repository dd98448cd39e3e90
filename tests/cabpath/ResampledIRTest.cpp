// A cab played at another rate than its IR's own must sound as the file does: the same
// spectrum, no aliases, the factory cabs as loud as each other.
#include "cabpath/TestIRs.h"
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

/** The cab engine's impulse response with cab 1 alone and every other stage neutral (level
    0 dB, no delay, no flip), taken after the first engine's fade-in. */
std::vector<float> playedImpulseResponse (double rate, int factoryIndex, const CabCore::UserIRBank* bank = nullptr,
                                          int userIndex = 0)
{
    constexpr int blockSize = 128;
    CabParamSnapshot s;
    s.cab1Index = factoryIndex;
    s.cab1On = true;

    CabEngine engine;
    engine.getSlot (1).setBank (bank);
    if (userIndex > 0)
        engine.getSlot (1).requestUserIR (userIndex);
    engine.prepare ({ rate, (juce::uint32) blockSize, 1 });
    engine.setParameters (s, rate);
    engine.getSlot (1).loadInitialIRs (factoryIndex);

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
    std::vector<float> response ((size_t) (0.5 * rate), 0.0f); // longer than every IR here
    response[0] = 1.0f;
    run (response);
    return response;
}

/** Power spectrum |X(f)|^2 of `x` zero-padded to at least 2^17 samples, on bins of rate / size. */
struct Spectrum
{
    Spectrum (const std::vector<float>& x, double rateIn) : rate (rateIn)
    {
        int order = 17;
        while ((1 << order) < (int) x.size())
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

/** Band levels in 1/6 octaves centred on 1 kHz * 2^(k/6), 99 Hz to 16 kHz, relative to the 1 kHz band. */
std::vector<double> sixthOctaveBands (const Spectrum& s)
{
    std::vector<double> bands;
    for (int k = -20; k <= 24; ++k)
    {
        const auto centre = 1000.0 * std::pow (2.0, k / 6.0);
        bands.push_back (s.bandDb (centre * std::pow (2.0, -1.0 / 12.0), centre * std::pow (2.0, 1.0 / 12.0)));
    }
    const auto reference = bands[20];
    for (auto& b : bands)
        b -= reference;
    return bands;
}

double largestBandDeviationDb (const std::vector<float>& played, double rate, const std::vector<float>& file, double fileRate)
{
    const auto a = sixthOctaveBands (Spectrum (played, rate));
    const auto b = sixthOctaveBands (Spectrum (file, fileRate));
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

std::vector<float> fileSamples (const FactoryIR& entry, double& rate)
{
    juce::AudioBuffer<float> buffer;
    EXPECT_TRUE (decodeEmbeddedWav (entry.data, entry.size, buffer, rate)) << entry.name;
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}
} // namespace resampledIR

//==============================================================================
TEST (ResampledIRs, SoundAsTheFileAtEverySessionRate)
{
    using namespace resampledIR;
    const auto& factory = getFactoryIRs();
    ASSERT_EQ (factory.size(), 25u);

    // A user IR at 96 kHz: a 1 kHz burst and, as loud, a 30 kHz one that 44.1 kHz cannot hold
    // and that must not fold down to 14.1 kHz.
    const double userRate = 96000.0;
    std::vector<float> user (4800);
    for (size_t i = 0; i < user.size(); ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) user.size());
        user[i] = (float) (0.5 * window * (std::sin (2.0 * pi * 1000.0 * (double) i / userRate)
                                           + std::sin (2.0 * pi * 30000.0 * (double) i / userRate)));
    }
    CabCore::UserIRBank bank;
    CabCore::UserIRBank::IRList irs;
    irs.push_back (makeUserIR (user, userRate, "tones"));
    bank.publish (std::move (irs));

    struct Case
    {
        const char* what;
        double rate;
        std::function<double (double rate)> measure; // dB
        double limitDb;
    };

    // The resampling alone, on the prepared IR with silence before it: a zero-latency player drops
    // what the band-limited IR holds before its first sample (an abrupt onset rings there), so
    // the file's whole spectrum is only there to compare with when the onset has room.
    const auto worstBandDeviation = [&] (double rate)
    {
        constexpr int leadIn = 1024;
        double worst = 0.0;
        for (const auto& entry : factory)
        {
            double fileRate = 0.0;
            const auto file = fileSamples (entry, fileRate);
            juce::AudioBuffer<float> prepared (1, (int) file.size());
            prepared.copyFrom (0, 0, file.data(), (int) file.size());
            EXPECT_TRUE (normaliseIR (prepared, fileRate));
            juce::AudioBuffer<float> spaced (1, prepared.getNumSamples() + leadIn), resampled;
            spaced.clear();
            spaced.copyFrom (0, leadIn, prepared, 0, 0, prepared.getNumSamples());
            EXPECT_TRUE (resampleIR (spaced, fileRate, rate, resampled));
            const std::vector<float> x (resampled.getReadPointer (0), resampled.getReadPointer (0) + resampled.getNumSamples());
            worst = std::max (worst, largestBandDeviationDb (x, rate, file, fileRate));
        }
        return worst;
    };
    // What is played is that resampling of the prepared IR, scaled by the rates' ratio, in place:
    // the analysis path's IR, so the alignment measures what is heard.
    const auto playedAgainstAnalysed = [&] (double rate)
    {
        double worst = -400.0;
        for (const auto& entry : factory)
        {
            juce::AudioBuffer<float> analysed;
            EXPECT_TRUE (fetchIRForAnalysis (entry.index, 0, nullptr, analysed, rate));
            const auto played = playedImpulseResponse (rate, entry.index);
            const auto gain = 44100.0 / rate;
            double error = 0.0, energy = 0.0;
            for (size_t i = 0; i < played.size(); ++i)
            {
                const auto expected = i < (size_t) analysed.getNumSamples() ? gain * analysed.getSample (0, (int) i) : 0.0;
                error += (played[i] - expected) * (played[i] - expected);
                energy += expected * expected;
            }
            worst = std::max (worst, 10.0 * std::log10 (std::max (error, 1.0e-300) / energy));
        }
        return worst;
    };
    const auto loudnessSpread = [&] (double rate)
    {
        double lowest = 1.0e9, highest = -1.0e9;
        for (const auto& entry : factory)
        {
            const auto loudness = Spectrum (playedImpulseResponse (rate, entry.index), rate).aWeightedDb();
            lowest = std::min (lowest, loudness);
            highest = std::max (highest, loudness);
        }
        return highest - lowest;
    };
    const auto aliasLevel = [&] (double rate)
    {
        // The file holds nothing from 2 kHz to 20 kHz (its 1 kHz burst's sidebands are far below).
        const Spectrum file (user, userRate);
        EXPECT_LT (file.peakDb (2000.0, 20000.0) - file.peakDb (0.0, 2000.0), -100.0);

        const Spectrum played (playedImpulseResponse (rate, 1, &bank, 1), rate);
        return played.peakDb (2000.0, 20000.0) - played.peakDb (0.0, 2000.0);
    };

    const Case cases[] = {
        { "factory IRs resampled, largest 1/6-octave deviation from the file", 48000.0, worstBandDeviation, 0.2 },
        { "factory IRs resampled, largest 1/6-octave deviation from the file", 88200.0, worstBandDeviation, 0.2 },
        { "factory IRs resampled, largest 1/6-octave deviation from the file", 96000.0, worstBandDeviation, 0.2 },
        { "factory IRs resampled, largest 1/6-octave deviation from the file", 192000.0, worstBandDeviation, 0.2 },
        { "factory IRs, played against the analysis path's IR times the rates' ratio", 48000.0, playedAgainstAnalysed, -100.0 },
        { "factory IRs, played against the analysis path's IR times the rates' ratio", 96000.0, playedAgainstAnalysed, -100.0 },
        { "factory IRs, A-weighted loudness spread", 44100.0, loudnessSpread, 0.3 },
        { "factory IRs, A-weighted loudness spread", 48000.0, loudnessSpread, 0.3 },
        { "factory IRs, A-weighted loudness spread", 88200.0, loudnessSpread, 0.3 },
        { "factory IRs, A-weighted loudness spread", 96000.0, loudnessSpread, 0.3 },
        { "factory IRs, A-weighted loudness spread", 192000.0, loudnessSpread, 0.3 },
        { "96 kHz user IR, largest level from 2 to 20 kHz below its tone", 44100.0, aliasLevel, -80.0 },
    };

    for (const auto& c : cases)
    {
        const auto measured = c.measure (c.rate);
        const auto label = std::string (c.what) + " at " + std::to_string ((int) c.rate) + " Hz";
        std::printf ("%-72s %8.3f dB (limit %g)\n", label.c_str(), measured, c.limitDb);
        RecordProperty (label, std::to_string (measured));
        EXPECT_LE (measured, c.limitDb) << label;
    }
}
