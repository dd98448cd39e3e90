#include "engine/cabpath/BandLimitedResampler.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numeric>
#include <algorithm>

#if defined(__x86_64__)
 #include <immintrin.h>
#endif

namespace
{
constexpr double referenceRate = 44100.0;  // the lowest rate the filter fits unstretched
constexpr double tableRate = 64.0 * referenceRate;
constexpr double passbandEdge = 17000.0;   // above the 16 kHz sixth-octave band
constexpr double stopbandEdge = 22050.0;
constexpr double stopbandDb = 100.0;
constexpr int cepstrumFftOrder = 18;       // 70 times the prototype: no cepstral aliasing to speak of
constexpr double logMagnitudeFloor = 3.16e-8; // -150 dB: the prototype's stopband zeros have no logarithm

// Phases of an output sample against the input grid: exact when the rates' ratio is a
// fraction with a small enough denominator, else this many, interpolated.
constexpr int interpolatedPhases = 1024;
constexpr int64_t largestExactBank = 1 << 20; // floats
constexpr int64_t largestBank = 1 << 24;      // beyond any rate a host or a file uses
constexpr int64_t largestOutput = 1 << 28;

double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 500 && term > 1.0e-21 * sum; ++k)
    {
        const auto half = x / (2.0 * k);
        term *= half * half;
        sum += term;
    }
    return sum;
}

/** Linear-phase Kaiser-windowed sinc at tableRate, taps summing to 1. */
std::vector<double> linearPhasePrototype()
{
    const auto beta = 0.1102 * (stopbandDb - 8.7);
    const auto transition = 2.0 * juce::MathConstants<double>::pi * (stopbandEdge - passbandEdge) / tableRate;
    auto length = (int) std::ceil ((stopbandDb - 8.0) / (2.285 * transition)) + 1;
    length |= 1;

    const auto cutoff = (passbandEdge + stopbandEdge) / tableRate; // cycles per sample, times 2
    const auto centre = (length - 1) / 2.0;
    std::vector<double> taps ((size_t) length);
    for (int n = 0; n < length; ++n)
    {
        const auto m = n - centre;
        const auto x = juce::MathConstants<double>::pi * cutoff * m;
        const auto sinc = m == 0.0 ? 1.0 : std::sin (x) / x;
        const auto r = 2.0 * n / (length - 1) - 1.0;
        taps[(size_t) n] = sinc * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r)));
    }
    const auto sum = std::accumulate (taps.begin(), taps.end(), 0.0);
    for (auto& t : taps)
        t /= sum;
    return taps;
}

/** The minimum-phase filter with the prototype's magnitude (the cepstral method: fold the real
    cepstrum of the log magnitude onto positive quefrencies and exponentiate), as many taps. */
std::vector<double> minimumPhaseOf (const std::vector<double>& taps)
{
    const juce::dsp::FFT fft (cepstrumFftOrder);
    const auto size = fft.getSize();
    std::vector<float> data ((size_t) size * 2, 0.0f);
    auto* bins = reinterpret_cast<std::complex<float>*> (data.data());

    std::copy (taps.begin(), taps.end(), data.begin());
    fft.performRealOnlyForwardTransform (data.data(), true);
    for (int k = 0; k <= size / 2; ++k)
        bins[k] = { (float) std::log (std::max ((double) std::abs (bins[k]), logMagnitudeFloor)), 0.0f };

    fft.performRealOnlyInverseTransform (data.data()); // the real cepstrum
    for (int n = 1; n < size / 2; ++n)
        data[(size_t) n] *= 2.0f;
    std::fill (data.begin() + size / 2 + 1, data.end(), 0.0f);

    fft.performRealOnlyForwardTransform (data.data(), true);
    for (int k = 0; k <= size / 2; ++k)
        bins[k] = std::exp (bins[k]);
    fft.performRealOnlyInverseTransform (data.data());

    return { data.begin(), data.begin() + (std::ptrdiff_t) taps.size() };
}

float dotPortable (const float* a, const float* b, int n) noexcept
{
    float sums[8] = {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k)
            sums[k] += a[i + k] * b[i + k];
    float total = 0.0f;
    for (; i < n; ++i)
        total += a[i] * b[i];
    return total + ((sums[0] + sums[4]) + (sums[1] + sums[5])) + ((sums[2] + sums[6]) + (sums[3] + sums[7]));
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #define TONVIK_DOT_AVX2 1
__attribute__ ((target ("avx2,fma"))) float dotAvx2 (const float* a, const float* b, int n) noexcept
{
    auto s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 32 <= n; i += 32)
    {
        s0 = _mm256_fmadd_ps (_mm256_loadu_ps (a + i), _mm256_loadu_ps (b + i), s0);
        s1 = _mm256_fmadd_ps (_mm256_loadu_ps (a + i + 8), _mm256_loadu_ps (b + i + 8), s1);
        s2 = _mm256_fmadd_ps (_mm256_loadu_ps (a + i + 16), _mm256_loadu_ps (b + i + 16), s2);
        s3 = _mm256_fmadd_ps (_mm256_loadu_ps (a + i + 24), _mm256_loadu_ps (b + i + 24), s3);
    }
    for (; i + 8 <= n; i += 8)
        s0 = _mm256_fmadd_ps (_mm256_loadu_ps (a + i), _mm256_loadu_ps (b + i), s0);
    const auto sum8 = _mm256_add_ps (_mm256_add_ps (s0, s1), _mm256_add_ps (s2, s3));
    auto sum4 = _mm_add_ps (_mm256_castps256_ps128 (sum8), _mm256_extractf128_ps (sum8, 1));
    sum4 = _mm_add_ps (sum4, _mm_movehl_ps (sum4, sum4));
    sum4 = _mm_add_ss (sum4, _mm_shuffle_ps (sum4, sum4, 1));
    auto total = _mm_cvtss_f32 (sum4);
    for (; i < n; ++i)
        total += a[i] * b[i];
    return total;
}
#endif

using DotProduct = float (*) (const float*, const float*, int) noexcept;

/** The widest dot product this processor runs. */
DotProduct dotProduct() noexcept
{
#if TONVIK_DOT_AVX2
    static const DotProduct chosen = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") ? dotAvx2 : dotPortable;
    return chosen;
#else
    return dotPortable;
#endif
}

bool isWholeRate (double rate) noexcept
{
    return rate == std::floor (rate) && rate < 2.0e9;
}

/** Where output sample m falls on the input grid: input sample `index` plus a fraction. */
struct PhasePlan
{
    PhasePlan (double inputRate, double outputRate)
    {
        if (inputRate == outputRate)
            return;
        if (isWholeRate (inputRate) && isWholeRate (outputRate))
        {
            const auto common = std::gcd ((int64_t) inputRate, (int64_t) outputRate);
            step = (int64_t) inputRate / common;
            phases = (int64_t) outputRate / common;
        }
        else
        {
            exact = false;
            ratio = inputRate / outputRate;
        }
    }

    bool exact = true;
    int64_t step = 1, phases = 1; // exact: output m sits at input (m * step) / phases
    double ratio = 1.0;
};

/** One row per phase (plus one past the last when interpolating), each the filter's taps for that
    phase in input order, scaled so that a constant input gives that constant. */
std::vector<float> phaseBank (int rows, int64_t phases, int taps, double inputRate, double scale)
{
    const auto& filter = bandlimit::MinimumPhaseLowpass::shared();
    const auto secondsPerLag = scale / inputRate; // one input sample of lag, on the filter's time axis
    std::vector<float> bank ((size_t) rows * (size_t) taps), forward ((size_t) taps);
    for (int row = 0; row < rows; ++row)
    {
        // Taps in order of lag (row / phases, 1 + row / phases, ...), stored in input order.
        filter.sample (forward.data(), taps, secondsPerLag * (double) row / (double) phases, secondsPerLag, secondsPerLag);
        std::reverse_copy (forward.begin(), forward.end(), bank.begin() + (std::ptrdiff_t) row * taps);
    }
    return bank;
}
} // namespace

namespace bandlimit
{
const MinimumPhaseLowpass& MinimumPhaseLowpass::shared()
{
    static const MinimumPhaseLowpass filter;
    return filter;
}

MinimumPhaseLowpass::MinimumPhaseLowpass()
{
    const auto taps = minimumPhaseOf (linearPhasePrototype());
    table.reserve (taps.size());
    double sum = 0.0, moment = 0.0;
    for (size_t n = 0; n < taps.size(); ++n)
    {
        table.push_back ((float) (taps[n] * tableRate));
        sum += taps[n];
        moment += (double) n * taps[n];
    }
    delay = moment / sum / tableRate;
}

double MinimumPhaseLowpass::at (double seconds) const noexcept
{
    // Cubic (Catmull-Rom) between the table's points: linear interpolation would leave images of
    // the response at the table's rate about 90 dB down, enough to colour the quietest bands.
    const auto x = seconds * tableRate;
    const auto last = (double) table.size() - 1.0;
    if (! (x >= 0.0 && x <= last))
        return 0.0;
    const auto i = (int) x;
    const auto f = x - (double) i;
    double p0, p1, p2, p3;
    if (i >= 1 && i + 2 < (int) table.size())
    {
        const auto* p = table.data() + i - 1;
        p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
    }
    else
    {
        const auto point = [this] (int n) { return n >= 0 && n < (int) table.size() ? (double) table[(size_t) n] : 0.0; };
        p0 = point (i - 1), p1 = point (i), p2 = point (i + 1), p3 = point (i + 2);
    }
    return p1 + 0.5 * f * (p2 - p0 + f * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + f * (3.0 * (p1 - p2) + p3 - p0)));
}

void MinimumPhaseLowpass::sample (float* out, int count, double start, double step, double gain) const noexcept
{
    const auto first = start * tableRate, stride = step * tableRate;
    const auto wholeStride = std::round (stride);
    if (std::abs (stride - wholeStride) > 1.0e-9 * stride || first < 1.0)
    {
        for (int j = 0; j < count; ++j)
            out[j] = (float) (gain * at (start + j * step));
        return;
    }

    // A whole number of table points apart: the same interpolation weights for every tap.
    const auto i0 = (int) first;
    const auto f = first - i0;
    const double w0 = 0.5 * f * (-1.0 + f * (2.0 - f)), w1 = 1.0 + 0.5 * f * f * (-5.0 + 3.0 * f),
                 w2 = 0.5 * f * (1.0 + f * (4.0 - 3.0 * f)), w3 = 0.5 * f * f * (f - 1.0);
    const auto jump = (int) wholeStride;
    for (int j = 0; j < count; ++j)
    {
        const auto i = i0 + j * jump;
        if (i + 2 >= (int) table.size())
        {
            out[j] = (float) (gain * at (start + j * step));
            continue;
        }
        const auto* p = table.data() + i - 1;
        out[j] = (float) (gain * (w0 * p[0] + w1 * p[1] + w2 * p[2] + w3 * p[3]));
    }
}

double MinimumPhaseLowpass::duration() const noexcept
{
    return ((double) table.size() - 1.0) / tableRate;
}

double timeScaleFor (double inputRate, double outputRate) noexcept
{
    return juce::jmin (1.0, juce::jmin (inputRate, outputRate) / referenceRate);
}

double delayFor (double inputRate, double outputRate) noexcept
{
    return MinimumPhaseLowpass::shared().lowFrequencyDelay() / timeScaleFor (inputRate, outputRate);
}

bool resample (const juce::AudioBuffer<float>& in, double inputRate, double outputRate, juce::AudioBuffer<float>& out)
{
    const auto numChannels = in.getNumChannels();
    const auto numSamples = in.getNumSamples();
    if (! (inputRate > 0.0 && outputRate > 0.0 && std::isfinite (inputRate) && std::isfinite (outputRate))
        || numChannels < 1 || numSamples < 1)
        return false;

    const auto scale = timeScaleFor (inputRate, outputRate);
    const auto support = MinimumPhaseLowpass::shared().duration() / scale * inputRate; // in input samples
    const auto taps = ((int) std::floor (support) + 2 + 7) / 8 * 8; // whole vectors; the extra taps are 0
    const auto length = std::floor ((numSamples - 1 + support) * outputRate / inputRate) + 1.0;
    if (! (length <= (double) largestOutput))
        return false;
    const auto outputLength = (int) length;

    auto plan = PhasePlan (inputRate, outputRate);
    if (plan.exact && plan.phases * taps > largestExactBank)
    {
        plan.exact = false;
        plan.ratio = inputRate / outputRate;
    }

    const auto phases = plan.exact ? plan.phases : (int64_t) interpolatedPhases;
    const auto rows = (int) (plan.exact ? phases : phases + 1);
    if ((int64_t) rows * taps > largestBank)
        return false;
    const auto bank = phaseBank (rows, phases, taps, inputRate, scale);

    const auto lastIndex = plan.exact ? (int64_t) (outputLength - 1) * plan.step / plan.phases
                                      : (int64_t) std::floor ((outputLength - 1) * plan.ratio);
    std::vector<float> padded ((size_t) (taps - 1 + lastIndex + 1), 0.0f);

    const auto dot = dotProduct();
    juce::AudioBuffer<float> result (numChannels, outputLength);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        std::fill (padded.begin(), padded.end(), 0.0f);
        const auto* source = in.getReadPointer (ch);
        std::copy (source, source + juce::jmin ((int64_t) numSamples, lastIndex + 1), padded.begin() + taps - 1);

        auto* dest = result.getWritePointer (ch);
        int64_t index = 0, row = 0; // exact: output m sits at input index + row / phases
        const auto wholeStep = plan.step / plan.phases, partStep = plan.step % plan.phases;
        for (int m = 0; m < outputLength; ++m)
        {
            if (plan.exact)
            {
                dest[m] = dot (bank.data() + row * taps, padded.data() + index, taps);
                index += wholeStep;
                row += partStep;
                if (row >= plan.phases)
                {
                    row -= plan.phases;
                    ++index;
                }
            }
            else
            {
                const auto position = (double) m * plan.ratio;
                const auto start = (int64_t) std::floor (position);
                const auto place = (position - (double) start) * (double) phases;
                const auto nearRow = juce::jlimit ((int64_t) 0, phases - 1, (int64_t) place);
                const auto fraction = (float) (place - (double) nearRow);
                const auto* x = padded.data() + start;
                const auto a = dot (bank.data() + nearRow * taps, x, taps);
                const auto b = dot (bank.data() + (nearRow + 1) * taps, x, taps);
                dest[m] = a + fraction * (b - a);
            }
        }
    }

    out = std::move (result);
    return true;
}
} // namespace bandlimit
