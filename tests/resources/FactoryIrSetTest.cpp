// Tests for the 25 factory cabinet IRs in assets/irs/ and their generator
// (tools/irgen, library tonvik_irsynth). See docs/factory-irs.md.
//
// Everything except the byte-for-byte check is a measurement of the committed
// WAV files (decoded here and analysed with this file's own FFT), not a
// restatement of the generator's model.

#include "CabIrSynth.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace irs = tonvik::irsynth;

// Converts between time, sample index and bin frequency throughout; the header test checks that
// the files really have this rate.
constexpr double kSampleRate = 44100.0;
// Must be a power of two for fft(), and larger than the longest response (22050 frames) so that no
// samples are cut off before the analysis.
constexpr int kAnalysisSize = 65536;   // zero-padded FFT size: 0.67 Hz bins

struct Expected
{
    const char* name;
    int frames;
};

// The set as it must be, restated independently of the generator.
const std::array<Expected, 25> kExpected { {
    { "AGATE I", 16579 },   { "AGATE II", 10751 },  { "AGATE III", 16579 },
    { "BERYL I", 16579 },   { "BERYL II", 16133 },  { "BERYL III", 9173 },
    { "CORAL I", 22050 },   { "CORAL II", 8820 },   { "CORAL III", 9173 },
    { "DIAMOND I", 22050 }, { "DIAMOND II", 9173 }, { "DIAMOND III", 8821 },
    { "GARNET I", 10475 },  { "GARNET II", 22050 }, { "GARNET III", 9173 },
    { "JADE I", 16579 },    { "JADE II", 10751 },   { "JADE III", 16579 },
    { "OPAL I", 22048 },    { "OPAL II", 8820 },
    { "QUARTZ I", 8820 },   { "QUARTZ II", 22004 },
    { "RUBY I", 8820 },     { "RUBY II", 22050 },
    { "TOPAZ I", 8820 },
} };

// Cabinet construction of each gem (docs/factory-irs.md).
const std::set<std::string> kClosedBackGems { "BERYL", "CORAL", "DIAMOND", "RUBY", "TOPAZ" };
// Together with the closed-back set this must cover each gem exactly once. By file count that is
// 12 closed (3 + 3 + 3 + 2 + 1) and 13 open (3 + 3 + 3 + 2 + 2).
const std::set<std::string> kOpenBackGems { "AGATE", "GARNET", "JADE", "OPAL", "QUARTZ" };

// "AGATE III" splits at its first space into "AGATE" here and "III" in numeralOf. A name without a
// space comes back whole from both, because npos + 1 wraps to 0.
std::string gemOf (const std::string& name) { return name.substr (0, name.find (' ')); }
std::string numeralOf (const std::string& name) { return name.substr (name.find (' ') + 1); }

std::filesystem::path irDirectory()
{
    return std::filesystem::path (tonvik::test::sourceFolder().getChildFile ("assets/irs").getFullPathName().toStdString());
}

// A file that cannot be opened and an empty file both give an empty vector, so callers check the
// size before they index. Binary mode keeps line-end bytes untouched, and the stream buffer
// iterators do not skip whitespace bytes.
std::vector<std::uint8_t> readFile (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return {};
    return std::vector<std::uint8_t> ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

// Reads b[at] and b[at + 1] without a bounds check, so the caller must have made sure that the
// buffer is long enough; le32 needs four bytes in the same way.
std::uint32_t le16 (const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint32_t> (b[at]) | (static_cast<std::uint32_t> (b[at + 1]) << 8);
}

std::uint32_t le32 (const std::vector<std::uint8_t>& b, std::size_t at)
{
    return le16 (b, at) | (le16 (b, at + 2) << 16);
}

// Unlike le16 and le32 this checks the length itself, so a short buffer simply does not match.
bool tagAt (const std::vector<std::uint8_t>& b, std::size_t at, const char* tag)
{
    return b.size() >= at + 4 && std::equal (tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t> (at));
}

/** Decodes the samples of a canonical mono 24-bit WAV (header already checked). */
std::vector<double> decode24 (const std::vector<std::uint8_t>& b)
{
    // Offset 40 holds the data length in bytes. A pad byte after the data is not part of that
    // length and so never becomes a sample.
    const std::size_t frames = le32 (b, 40) / 3;
    std::vector<double> x (frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const std::size_t at = 44 + 3 * i;
        std::int32_t v = static_cast<std::int32_t> (b[at]) | (static_cast<std::int32_t> (b[at + 1]) << 8)
                         | (static_cast<std::int32_t> (b[at + 2]) << 16);
        // The three bytes form an unsigned number, so values with bit 23 set are moved down by
        // 2^24: FF FF FF is 16777215 and becomes -1.
        if (v >= (1 << 23))
            v -= (1 << 24);
        // Dividing by 2^23 maps the range to -1 up to just below 1. It is exact, which the sample
        // comparison with the generator relies on.
        x[i] = static_cast<double> (v) / 8388608.0;
    }
    return x;
}

/** Plain recursive-free radix-2 FFT, forward, in place. */
void fft (std::vector<std::complex<double>>& a)
{
    // The size must be a power of two; both the reordering and the butterfly passes halve or
    // double their way through it.
    const std::size_t n = a.size();
    // Puts the input in bit-reversed order. j is the mirror image of i and is counted up with the
    // carry running from the top bit down: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swaps each pair once; without the test the second visit would swap it back.
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        // The minus sign makes this the forward transform. Each pass joins two neighbouring halves
        // of len / 2 into one transform of length len.
        const double angle = -2.0 * 3.14159265358979323846 / static_cast<double> (len);
        for (std::size_t start = 0; start < n; start += len)
            for (std::size_t k = 0; k < len / 2; ++k)
            {
                // Computing each factor directly costs time but keeps rounding errors from
                // building up, as they would by repeated multiplication.
                const std::complex<double> w = std::polar (1.0, angle * static_cast<double> (k));
                // Both inputs are read into locals first, since the next two writes overwrite
                // them.
                const auto u = a[start + k];
                const auto v = a[start + k + len / 2] * w;
                a[start + k] = u + v;
                a[start + k + len / 2] = u - v;
            }
    }
}

// One file with its decoded samples and spectrum. If the file could not be read or its data chunk
// did not fit, samples and power stay empty, and the level methods below must not be called
// because they index into power.
struct Measured
{
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::vector<double> samples;
    std::vector<double> power;   // |X[k]|^2, k = 0 .. N/2, zero-padded to kAnalysisSize

    double binHz() const { return kSampleRate / kAnalysisSize; }

    /** Unsmoothed magnitude in dB at f (linear interpolation between bins). */
    double dbAt (double f) const
    {
        // At 1000 Hz the position is 1000 * 65536 / 44100 = 1486.08, so bin 1486 gets weight 0.92
        // and bin 1487 gets 0.08. Because the next bin is read too, f has to stay below half the
        // sample rate.
        const double pos = f / binHz();
        const auto k = static_cast<std::size_t> (pos);
        const double frac = pos - static_cast<double> (k);
        const double mag = (1.0 - frac) * std::sqrt (power[k]) + frac * std::sqrt (power[k + 1]);
        // The small offset keeps the logarithm finite for a magnitude of zero, with a floor at
        // -240 dB.
        return 20.0 * std::log10 (mag + 1.0e-12);
    }

    /** Power-averaged level in dB over [f0, f1]. */
    double bandDb (double f0, double f1) const
    {
        // Rounding inwards uses just the bins inside the band, so the band must contain at least
        // one. The narrowest use, smoothedDb at 40 Hz, spans about 37.8 to 42.4 Hz and covers bins
        // 57 to 62.
        const auto k0 = static_cast<std::size_t> (std::ceil (f0 / binHz()));
        const auto k1 = std::min (power.size() - 1, static_cast<std::size_t> (std::floor (f1 / binHz())));
        double sum = 0.0;
        for (std::size_t k = k0; k <= k1; ++k)
            sum += power[k];
        // Dividing by the number of bins makes bands of different widths comparable, which the
        // plain sum in bandEnergy does not.
        return 10.0 * std::log10 (sum / static_cast<double> (k1 - k0 + 1) + 1.0e-30);
    }

    /** Total energy in [f0, f1] (sum of bin powers). */
    double bandEnergy (double f0, double f1) const
    {
        const auto k0 = static_cast<std::size_t> (std::ceil (f0 / binHz()));
        // The cap lets f1 be half the sample rate, which falls on the last bin, 32768.
        const auto k1 = std::min (power.size() - 1, static_cast<std::size_t> (std::floor (f1 / binHz())));
        double sum = 0.0;
        for (std::size_t k = k0; k <= k1; ++k)
            sum += power[k];
        return sum;
    }

    /** 1/6-octave smoothed level in dB around f. */
    double smoothedDb (double f) const { return bandDb (f * std::pow (2.0, -1.0 / 12.0), f * std::pow (2.0, 1.0 / 12.0)); }
};

/** Loads and analyses every committed file once. */
const std::vector<Measured>& measuredSet()
{
    // Built on the first call and shared by the tests after that. The order is that of kExpected,
    // so the IR with index i sits at position i - 1.
    static const std::vector<Measured> set = [] {
        std::vector<Measured> out;
        for (const auto& e : kExpected)
        {
            Measured m;
            m.name = e.name;
            m.bytes = readFile (irDirectory() / (std::string (e.name) + ".wav"));
            // The length is tested first because le32 at offset 40 needs 44 bytes. The second size
            // test then guarantees that decode24 stays inside the buffer.
            if (m.bytes.size() >= 44 && tagAt (m.bytes, 36, "data") && m.bytes.size() >= 44 + le32 (m.bytes, 40))
            {
                m.samples = decode24 (m.bytes);
                // The buffer starts out as zeros, so whatever lies beyond the last sample is the
                // zero padding.
                std::vector<std::complex<double>> buf (kAnalysisSize);
                for (std::size_t i = 0; i < m.samples.size() && i < buf.size(); ++i)
                    buf[i] = m.samples[i];
                fft (buf);
                // The input is real, so the upper half of the spectrum mirrors the lower one and N
                // / 2 + 1 bins are enough.
                m.power.resize (kAnalysisSize / 2 + 1);
                for (std::size_t k = 0; k < m.power.size(); ++k)
                    m.power[k] = std::norm (buf[k]);
            }
            // A file that failed to load is added too, which keeps the positions aligned and
            // leaves it to allLoaded to report it.
            out.push_back (std::move (m));
        }
        return out;
    }();
    return set;
}

// Tests that use the spectrum or samples assert this first; the level methods would otherwise read
// from an empty vector.
bool allLoaded()
{
    for (const auto& m : measuredSet())
        if (m.power.empty())
            return false;
    return true;
}

std::vector<double> logGrid (double f0, double f1, int pointsPerOctave)
{
    // Rounding up makes the spacing at least as fine as asked for: 100 to 8000 Hz is 6.32 octaves,
    // times 48 is 303.5, which gives 304 steps and 305 points. f1 must lie above f0.
    const int count = static_cast<int> (std::ceil (std::log2 (f1 / f0) * pointsPerOctave)) + 1;
    std::vector<double> f;
    for (int i = 0; i < count; ++i)
        f.push_back (f0 * std::pow (f1 / f0, static_cast<double> (i) / (count - 1)));
    return f;
}

} // namespace

//==============================================================================

TEST (FactoryIrSet, CatalogueMatchesSpecification)
{
    ASSERT_EQ (irs::kFactoryIrCount, 25);
    ASSERT_EQ (irs::factoryIrCatalogue().size(), kExpected.size());

    for (int i = 1; i <= 25; ++i)
    {
        // The generator numbers its IRs from 1, the array from 0.
        const auto& e = kExpected[static_cast<std::size_t> (i - 1)];
        EXPECT_STREQ (irs::factoryIrInfo (i).name, e.name) << "index " << i;
        EXPECT_EQ (irs::factoryIrInfo (i).frameCount, e.frames) << e.name;
        EXPECT_EQ (irs::factoryIrFileName (i), std::string (e.name) + ".wav");
    }

    // The indices just outside 1 to 25 must throw and not return a neighbouring entry.
    EXPECT_THROW (irs::factoryIrInfo (0), std::out_of_range);
    EXPECT_THROW (irs::factoryIrInfo (26), std::out_of_range);
}

TEST (FactoryIrSet, DirectoryHoldsExactlyTheFactoryFiles)
{
    std::set<std::string> expected, found;
    for (const auto& e : kExpected)
        expected.insert (std::string (e.name) + ".wav");

    // Iterating over a directory that does not exist would throw, so this gives a readable failure
    // first.
    ASSERT_TRUE (std::filesystem::is_directory (irDirectory())) << irDirectory();
    for (const auto& entry : std::filesystem::directory_iterator (irDirectory()))
        if (entry.path().extension() == ".wav")
            found.insert (entry.path().filename().string());

    // Comparing whole sets reports both absent and surplus files. Entries with another extension,
    // including an upper-case one, are not considered.
    EXPECT_EQ (found, expected);
}

TEST (FactoryIrSet, FilesAreCanonicalMono24BitWavWithExactFrameCounts)
{
    for (const auto& e : kExpected)
    {
        SCOPED_TRACE (e.name);
        const auto b = readFile (irDirectory() / (std::string (e.name) + ".wav"));
        ASSERT_GE (b.size(), 44u);

        const std::uint32_t dataBytes = static_cast<std::uint32_t> (e.frames) * 3u;
        const std::uint32_t pad = dataBytes & 1u;

        EXPECT_TRUE (tagAt (b, 0, "RIFF"));
        // The RIFF length leaves out its own 8-byte header but does count the pad byte, whereas
        // the data length at offset 40 does not.
        EXPECT_EQ (le32 (b, 4), b.size() - 8);
        EXPECT_TRUE (tagAt (b, 8, "WAVE"));
        EXPECT_TRUE (tagAt (b, 12, "fmt "));
        EXPECT_EQ (le32 (b, 16), 16u);       // fmt chunk size
        EXPECT_EQ (le16 (b, 20), 1u);        // integer PCM
        EXPECT_EQ (le16 (b, 22), 1u);        // mono
        EXPECT_EQ (le32 (b, 24), 44100u);    // sample rate
        // Bytes per second: the rate times the 3-byte block.
        EXPECT_EQ (le32 (b, 28), 44100u * 3u);
        EXPECT_EQ (le16 (b, 32), 3u);        // block align
        EXPECT_EQ (le16 (b, 34), 24u);       // bits per sample
        EXPECT_TRUE (tagAt (b, 36, "data"));
        EXPECT_EQ (le32 (b, 40), dataBytes);
        ASSERT_EQ (b.size(), 44u + dataBytes + pad);
        if (pad != 0)
        {
            EXPECT_EQ (b.back(), 0u);
        }
    }
}

TEST (FactoryIrSet, GeneratorReproducesCommittedFilesByteForByte)
{
    for (int i = 1; i <= irs::kFactoryIrCount; ++i)
    {
        const auto committed = readFile (irDirectory() / irs::factoryIrFileName (i));
        const auto generated = irs::synthesiseFactoryIrWav (i);

        SCOPED_TRACE (irs::factoryIrFileName (i));
        // An unreadable file also arrives here as an empty vector, hence the wording of the
        // message.
        ASSERT_FALSE (committed.empty()) << "missing or empty file";
        EXPECT_EQ (generated.size(), committed.size());

        // Passing both end iterators stops the comparison at the shorter range, so it is valid
        // even when the sizes differ.
        const auto firstDifference = std::mismatch (generated.begin(), generated.end(), committed.begin(), committed.end());
        // Equal files run both iterators to their ends; if one file is merely a longer version of
        // the other, just one of them gets there.
        EXPECT_TRUE (firstDifference.first == generated.end() && firstDifference.second == committed.end())
            << "first differing byte at offset " << (firstDifference.first - generated.begin())
            << "; regenerate with tonvik_irgen assets/irs and review why the output changed";

        // The float API returns exactly the stored samples.
        const auto floats = irs::synthesiseFactoryIrSamples (i);
        const auto& decoded = measuredSet()[static_cast<std::size_t> (i - 1)].samples;
        // The loop below indexes both vectors with the same s, so a length mismatch has to end the
        // test.
        ASSERT_EQ (floats.size(), decoded.size());
        for (std::size_t s = 0; s < floats.size(); ++s)
            ASSERT_EQ (static_cast<double> (floats[s]), decoded[s]) << "sample " << s;
    }
}

TEST (FactoryIrSet, PeakLevelIsMinusOneDbfs)
{
    ASSERT_TRUE (allLoaded());
    for (const auto& m : measuredSet())
    {
        double peak = 0.0;
        for (double x : m.samples)
            peak = std::max (peak, std::abs (x));
        // -1 dB relative to full scale is a peak of about 0.891, and the tolerance of 0.01 dB
        // allows roughly 0.1 % either way.
        EXPECT_NEAR (20.0 * std::log10 (peak), -1.0, 0.01) << m.name;
    }
}

TEST (FactoryIrSet, MagnitudeResponsesArePairwiseDistinct)
{
    ASSERT_TRUE (allLoaded());
    const auto& set = measuredSet();
    const auto grid = logGrid (100.0, 8000.0, 48);   // 1/48 octave, ~300 points

    // The levels are computed once per file here, as the 300 pairs below would otherwise repeat
    // the work many times.
    std::vector<std::vector<double>> db;
    for (const auto& m : set)
    {
        std::vector<double> v;
        for (double f : grid)
            v.push_back (m.dbAt (f));
        db.push_back (std::move (v));
    }

    double worstPlain = 1.0e9, worstShape = 1.0e9;
    std::string worstPlainPair, worstShapePair;

    for (std::size_t a = 0; a < set.size(); ++a)
        for (std::size_t b = a + 1; b < set.size(); ++b)
        {
            // The average level difference of the pair. Subtracting it leaves the difference in
            // tone, so a copy of another response that was merely made louder does not count as
            // distinct.
            double mean = 0.0;
            for (std::size_t i = 0; i < grid.size(); ++i)
                mean += db[a][i] - db[b][i];
            mean /= static_cast<double> (grid.size());

            // plain is the RMS of the raw differences, shape the RMS after the mean is removed, so
            // plain squared equals shape squared plus mean squared. Two curves a constant 6 dB
            // apart give plain = 6 and shape = 0, and fail the second check.
            double plain = 0.0, shape = 0.0;
            for (std::size_t i = 0; i < grid.size(); ++i)
            {
                const double d = db[a][i] - db[b][i];
                plain += d * d;
                shape += (d - mean) * (d - mean);
            }
            plain = std::sqrt (plain / static_cast<double> (grid.size()));
            shape = std::sqrt (shape / static_cast<double> (grid.size()));

            const std::string pair = set[a].name + " / " + set[b].name;
            EXPECT_GT (plain, 2.0) << pair;
            EXPECT_GT (shape, 2.5) << pair << " (mean level difference removed)";

            if (plain < worstPlain)
                worstPlain = plain, worstPlainPair = pair;
            if (shape < worstShape)
                worstShape = shape, worstShapePair = pair;
        }

    // For information when the set is retuned: it shows how close the nearest pairs come to the
    // limits and does not affect the result.
    std::cout << "[ info     ] closest pair, plain dB RMS 100 Hz-8 kHz: " << worstPlainPair << " = " << worstPlain
              << " dB; with mean removed: " << worstShapePair << " = " << worstShape << " dB\n";
}

TEST (FactoryIrSet, LittleEnergyAboveTenKilohertz)
{
    ASSERT_TRUE (allLoaded());
    for (const auto& m : measuredSet())
    {
        // Both are sums over the band, not averages, so this compares total energy. The limit of
        // -15 dB means that the energy above 10 kHz stays below about 3.2 % of that from 1 to 4
        // kHz.
        const double above10k = m.bandEnergy (10000.0, kSampleRate / 2.0);
        const double presence = m.bandEnergy (1000.0, 4000.0);
        EXPECT_LT (10.0 * std::log10 (above10k / presence), -15.0) << m.name;
    }
}

TEST (FactoryIrSet, ClosedBackCabsShowALowFrequencyResonance)
{
    ASSERT_TRUE (allLoaded());
    // Counts the files measured, so that a gem name that no longer matches the set cannot make the
    // test pass without checking anything.
    int checked = 0;
    for (const auto& m : measuredSet())
    {
        if (kClosedBackGems.count (gemOf (m.name)) == 0)
            continue;
        ++checked;

        // Highest point of the 1/6-octave smoothed response between 40 and 300 Hz ...
        double peakHz = 0.0, peakDb = -1.0e9;
        // The strict comparison keeps the lower frequency if two points are equally high.
        for (double f : logGrid (40.0, 300.0, 96))
            if (const double v = m.smoothedDb (f); v > peakDb)
                peakDb = v, peakHz = f;

        // ... must sit in 60-140 Hz and be a real bump: the response dips below it
        // before 300 Hz.
        double lowestAfter = peakDb;
        // The search starts at the peak itself, so a dip below the peak frequency cannot stand in
        // for the one required above it.
        for (double f : logGrid (peakHz, 300.0, 96))
            lowestAfter = std::min (lowestAfter, m.smoothedDb (f));

        EXPECT_GE (peakHz, 60.0) << m.name;
        EXPECT_LE (peakHz, 140.0) << m.name;
        EXPECT_GT (peakDb - lowestAfter, 1.5) << m.name << ": resonance at " << peakHz << " Hz";
    }
    // Three files each for BERYL, CORAL and DIAMOND, two for RUBY and one for TOPAZ.
    EXPECT_EQ (checked, 12);
}

TEST (FactoryIrSet, OpenBackCabsHaveLessLowEndThanClosedBackCabs)
{
    ASSERT_TRUE (allLoaded());
    double closedSum = 0.0, openSum = 0.0;
    int closedCount = 0, openCount = 0;

    for (const auto& m : measuredSet())
    {
        // Low end relative to the midrange.
        const double lowEnd = m.bandDb (60.0, 120.0) - m.bandDb (500.0, 2000.0);
        if (kClosedBackGems.count (gemOf (m.name)) != 0)
            closedSum += lowEnd, ++closedCount;
        else if (kOpenBackGems.count (gemOf (m.name)) != 0)
            openSum += lowEnd, ++openCount;
    }

    // Fails if a gem belongs to neither set, which would otherwise drop its files from the
    // averages unnoticed.
    ASSERT_EQ (closedCount + openCount, 25);
    // Compares the averages of the two groups; a single open-back cabinet may still have more low
    // end than a closed-back one.
    EXPECT_GT (closedSum / closedCount - openSum / openCount, 5.0);
}

TEST (FactoryIrSet, EnergyArrivesFirstLikeAMinimumPhaseResponse)
{
    ASSERT_TRUE (allLoaded());
    for (const auto& m : measuredSet())
    {
        double total = 0.0, first5ms = 0.0;
        std::size_t peakIndex = 0;
        for (std::size_t i = 0; i < m.samples.size(); ++i)
        {
            const double e = m.samples[i] * m.samples[i];
            total += e;
            // 0.005 * 44100 is 220.5, so the first 220 samples count as the early part.
            if (i < static_cast<std::size_t> (0.005 * kSampleRate))
                first5ms += e;
            // The strict comparison keeps the earliest of equally high peaks.
            if (std::abs (m.samples[i]) > std::abs (m.samples[peakIndex]))
                peakIndex = i;
        }
        EXPECT_GT (first5ms / total, 0.95) << m.name;
        // 1 ms is 44.1 samples, cut to 44, so the peak must lie at one of the indices 0 to 43.
        EXPECT_LT (peakIndex, static_cast<std::size_t> (0.001 * kSampleRate)) << m.name;
    }
}

TEST (FactoryIrSet, DecaysExponentiallyAndFadesToSilence)
{
    ASSERT_TRUE (allLoaded());
    // RMS level in dB of the samples from t0 up to t1 seconds. The window must start before the
    // end of the data; the shortest response lasts 0.2 s, while the latest window used ends at
    // 0.13 s.
    auto rmsDb = [] (const std::vector<double>& x, double t0, double t1) {
        const auto i0 = static_cast<std::size_t> (t0 * kSampleRate);
        const auto i1 = std::min (x.size(), static_cast<std::size_t> (t1 * kSampleRate));
        double sum = 0.0;
        for (std::size_t i = i0; i < i1; ++i)
            sum += x[i] * x[i];
        return 10.0 * std::log10 (sum / static_cast<double> (i1 - i0) + 1.0e-30);
    };

    for (const auto& m : measuredSet())
    {
        // After the direct sound, the level in successive 20 ms windows keeps
        // falling (a roughly exponential decay), by well over 25 dB in 120 ms.
        double previous = rmsDb (m.samples, 0.010, 0.030);
        const double first = previous;
        // Runs five times, for windows starting at 30, 50, 70, 90 and 110 ms. The limit of 125 ms
        // lies well between two steps, so rounding in t cannot add or lose a pass.
        for (double t = 0.030; t < 0.125; t += 0.020)
        {
            const double level = rmsDb (m.samples, t, t + 0.020);
            // The margin of 0.5 dB tolerates a small ripple from one window to the next; the
            // overall fall is checked after the loop.
            EXPECT_LT (level, previous + 0.5) << m.name << " at " << t * 1000.0 << " ms";
            previous = level;
        }
        // previous now holds the last window, 110 to 130 ms, and is compared with the one from 10
        // to 30 ms.
        EXPECT_LT (previous, first - 25.0) << m.name;

        // The last 5% is essentially silent, and the very last sample is zero.
        double tailPeak = 0.0;
        // Multiplying before dividing keeps the integer arithmetic accurate: 8820 * 95 / 100 =
        // 8379, which leaves the last 441 samples.
        for (std::size_t i = m.samples.size() * 95 / 100; i < m.samples.size(); ++i)
            tailPeak = std::max (tailPeak, std::abs (m.samples[i]));
        // -90 dB is about 0.0000316 of full scale, or 265 steps of a 24-bit sample.
        EXPECT_LT (tailPeak, std::pow (10.0, -90.0 / 20.0)) << m.name;
        EXPECT_EQ (m.samples.back(), 0.0) << m.name;
    }
}

TEST (FactoryIrSet, CapPositionIsBrightestAndOffAxisDarkest)
{
    ASSERT_TRUE (allLoaded());
    // Compares energy from 2 to 6 kHz with that from 200 Hz to 1 kHz. As a ratio it does not
    // depend on how loud the file is.
    auto brightness = [] (const Measured& m) { return 10.0 * std::log10 (m.bandEnergy (2000.0, 6000.0) / m.bandEnergy (200.0, 1000.0)); };

    for (const auto& m : measuredSet())
    {
        // The position "I" is the reference for the others of its gem, so it has nothing to be
        // compared with; TOPAZ, which has no other position, is not tested here.
        if (numeralOf (m.name) == "I")
            continue;

        const auto& capName = gemOf (m.name) + " I";
        const auto cap = std::find_if (measuredSet().begin(), measuredSet().end(), [&] (const Measured& x) { return x.name == capName; });
        // Must come before the iterator is dereferenced in the next check.
        ASSERT_NE (cap, measuredSet().end());
        // The margin of 3 dB means that the ratio of high to low energy is about twice as large at
        // the cap.
        EXPECT_GT (brightness (*cap), brightness (m) + 3.0) << m.name << " should be darker than " << capName;

        // Completes the order I, II, III from brightest to darkest. Between II and III any
        // difference is enough; no margin is asked for.
        if (numeralOf (m.name) == "III")
        {
            const auto edgeName = gemOf (m.name) + " II";
            const auto edge = std::find_if (measuredSet().begin(), measuredSet().end(), [&] (const Measured& x) { return x.name == edgeName; });
            ASSERT_NE (edge, measuredSet().end());
            EXPECT_GT (brightness (*edge), brightness (m)) << m.name << " should be darker than " << edgeName;
        }
    }
}
