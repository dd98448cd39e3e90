/*
 * Tells whether any sample in a set of channels exceeds a threshold in magnitude, by integer
 * arithmetic on the float bits instead of float comparisons. Each sample loses its sign bit and
 * gets a bias added; a sum with its top bit set is a hit. The sums are ORed together, so one test
 * at the end serves many samples and the inner loops need no branch. The portable and the AVX2
 * version share the bias and the masks, and widestMagnitudeScan picks one of them at run time.
 */
#include "engine/dsp/ThresholdScan.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 #define TONVIK_SCAN_AVX2 1
#endif

namespace tonvik::dsp
{
namespace
{
// Magnitudes' bit patterns order as their values do, NaN above infinity: with the bias added,
// exactly the patterns above the threshold's reach the top bit.
constexpr uint32_t topBit = 0x80000000u;
constexpr uint32_t magnitudeMask = topBit - 1;

uint32_t bitsOf (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

// For a threshold of 1.0 (0x3f800000) the bias is 0x407fffff. A sample of 1.0 then sums to
// 0x7fffffff, no hit, while the next float up, 0x3f800001, sums to 0x80000000, a hit. Masked bits
// and bias are each at most 0x7fffffff, so the sum cannot wrap.
uint32_t biasFor (float threshold) noexcept
{
    return magnitudeMask - (bitsOf (threshold) & magnitudeMask);
}

uint32_t marksOf (const float* x, int from, int numSamples, uint32_t bias) noexcept
{
    uint32_t marks = 0;
    for (int i = from; i < numSamples; ++i)
        marks |= (bitsOf (x[i]) & magnitudeMask) + bias;
    return marks;
}
} // namespace

bool anyMagnitudeAbovePortable (const float* const* channels, int numChannels, int numSamples, float threshold) noexcept
{
    constexpr int step = 16; // so that it vectorises wide
    const auto bias = biasFor (threshold);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* x = channels[ch];
        std::array<uint32_t, step> lanes {};
        int i = 0;
        for (; i + step <= numSamples; i += step)
            for (size_t k = 0; k < lanes.size(); ++k)
                lanes[k] |= (bitsOf (x[i + (int) k]) & magnitudeMask) + bias;

        auto marks = marksOf (x, i, numSamples, bias);
        for (const auto lane : lanes)
            marks |= lane;
        // Tested once per channel, so a hit spares the channels after it.
        if ((marks & topBit) != 0)
            return true;
    }
    return false;
}

namespace
{
#if TONVIK_SCAN_AVX2
__attribute__ ((target ("avx2"))) __m256i marksAvx2 (const float* x, __m256i mask, __m256i offset) noexcept
{
    const auto a = _mm256_and_si256 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (x)), mask);
    return _mm256_add_epi32 (a, offset);
}

__attribute__ ((target ("avx2"))) bool anyAboveAvx2 (const float* const* channels, int numChannels, int numSamples,
                                                    float threshold) noexcept
{
    const auto bias = biasFor (threshold);
    const auto mask = _mm256_set1_epi32 ((int) magnitudeMask);
    const auto offset = _mm256_set1_epi32 ((int) bias);
    auto marks = _mm256_setzero_si256();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* x = channels[ch];
        int i = 0;
        for (; i + 32 <= numSamples; i += 32)
        {
            const auto low = _mm256_or_si256 (marksAvx2 (x + i, mask, offset), marksAvx2 (x + i + 8, mask, offset));
            const auto high = _mm256_or_si256 (marksAvx2 (x + i + 16, mask, offset), marksAvx2 (x + i + 24, mask, offset));
            marks = _mm256_or_si256 (marks, _mm256_or_si256 (low, high));
        }
        for (; i + 8 <= numSamples; i += 8)
            marks = _mm256_or_si256 (marks, marksAvx2 (x + i, mask, offset));
        if (i < numSamples)
        {
            // The last few samples; the lanes beyond them load as 0, below any threshold.
            const auto lanes = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (numSamples - i), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
            // With 3 samples left only lanes 0 to 2 are loaded, so nothing past the channel's end
            // is read.
            const auto last = _mm256_castps_si256 (_mm256_maskload_ps (x + i, lanes));
            marks = _mm256_or_si256 (marks, _mm256_add_epi32 (_mm256_and_si256 (last, mask), offset));
        }
    }
    return _mm256_movemask_ps (_mm256_castsi256_ps (marks)) != 0;
}
#endif
} // namespace

MagnitudeScan widestMagnitudeScan() noexcept
{
#if TONVIK_SCAN_AVX2
    // The AVX2 instructions sit only in functions marked with that target, so they must not be
    // called before this check has passed.
    if (__builtin_cpu_supports ("avx2"))
        return anyAboveAvx2;
#endif
    return anyMagnitudeAbovePortable;
}
} // namespace tonvik::dsp
