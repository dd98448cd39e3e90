#include "engine/cabpath/SplitSpectra.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
#endif

namespace tonvik::spectra
{
namespace
{
// Bins k and n - k of the real spectrum both come from bins k and n - k of the half-length
// transform: with A = Z[k], B = conj (Z[n - k]), S = A + B, D = A - B and W = exp (-i pi k / n),
// 2 X[k] = S - i W D. The inverse runs the same butterfly backwards.
/** The sums and differences of bin k (a) and the conjugate of bin n - k (b) that both
    directions start from, with the bin's twiddle. */
struct MirrorPair
{
    float sr, si, dr, di, c, s;
};

inline MirrorPair mirrorPair (float ar, float ai, float br, float bi, float c, float s) noexcept
{
    return { ar + br, ai - bi, ar - br, ai + bi, c, s };
}

inline void unpackBin (const float* z, const float* wRe, const float* wIm, float* re, float* im, int n, int k) noexcept
{
    const auto p = mirrorPair (z[2 * k], z[2 * k + 1], z[2 * (n - k)], z[2 * (n - k) + 1], wRe[k], wIm[k]);
    re[k] = p.sr + p.c * p.di + p.s * p.dr;
    im[k] = p.si - p.c * p.dr + p.s * p.di;
}

inline void packBin (const float* re, const float* im, const float* wRe, const float* wIm, float* z, int n, int k) noexcept
{
    const auto p = mirrorPair (re[k], im[k], re[n - k], im[n - k], wRe[k], wIm[k]);
    z[2 * k] = p.sr - p.c * p.di + p.s * p.dr;
    z[2 * k + 1] = p.si + p.c * p.dr + p.s * p.di;
}

inline void unpackEnds (const float* z, float* re, float* im) noexcept
{
    re[0] = 2.0f * (z[0] + z[1]);
    im[0] = 2.0f * (z[0] - z[1]);
}

inline void packEnds (const float* re, const float* im, float* z) noexcept
{
    z[0] = re[0] + im[0];
    z[1] = re[0] - im[0];
}

void unpackPortable (const float* z, const float* wRe, const float* wIm, float* re, float* im, int n) noexcept
{
    unpackEnds (z, re, im);
    for (int k = 1; k < n; ++k)
        unpackBin (z, wRe, wIm, re, im, n, k);
}

void packPortable (const float* re, const float* im, const float* wRe, const float* wIm, float* z, int n) noexcept
{
    packEnds (re, im, z);
    for (int k = 1; k < n; ++k)
        packBin (re, im, wRe, wIm, z, n, k);
}
} // namespace

namespace
{
// Written as four fused multiply-adds per bin and partition, and two partitions per pass
// where there are two, so the accumulator is loaded and stored half as often. With `Adds`
// false the products overwrite the accumulator, which is then not read at all.
template <bool Adds>
inline __attribute__ ((always_inline))
void multiplyAddBins (float* __restrict accRe, float* __restrict accIm, const float* __restrict xRe, const float* __restrict xIm,
                      const float* __restrict hRe, const float* __restrict hIm, int n) noexcept
{
    // Bins 0 and n are real: their products have no cross terms.
    const auto dc = (Adds ? accRe[0] : 0.0f) + xRe[0] * hRe[0];
    const auto nyquist = (Adds ? accIm[0] : 0.0f) + xIm[0] * hIm[0];

    for (int k = 0; k < n; ++k)
    {
        auto re = Adds ? accRe[k] : 0.0f;
        auto im = Adds ? accIm[k] : 0.0f;
        re += xRe[k] * hRe[k];
        re -= xIm[k] * hIm[k];
        im += xRe[k] * hIm[k];
        im += xIm[k] * hRe[k];
        accRe[k] = re;
        accIm[k] = im;
    }

    accRe[0] = dc;
    accIm[0] = nyquist;
}

template <bool Adds>
inline __attribute__ ((always_inline))
void multiplyAddBinsTwice (float* __restrict accRe, float* __restrict accIm,
                           const float* __restrict xRe, const float* __restrict xIm,
                           const float* __restrict hRe, const float* __restrict hIm,
                           const float* __restrict yRe, const float* __restrict yIm,
                           const float* __restrict gRe, const float* __restrict gIm, int n) noexcept
{
    const auto dc = (Adds ? accRe[0] : 0.0f) + xRe[0] * hRe[0] + yRe[0] * gRe[0];
    const auto nyquist = (Adds ? accIm[0] : 0.0f) + xIm[0] * hIm[0] + yIm[0] * gIm[0];

    for (int k = 0; k < n; ++k)
    {
        auto re = Adds ? accRe[k] : 0.0f;
        auto im = Adds ? accIm[k] : 0.0f;
        re += xRe[k] * hRe[k];
        re -= xIm[k] * hIm[k];
        im += xRe[k] * hIm[k];
        im += xIm[k] * hRe[k];
        re += yRe[k] * gRe[k];
        re -= yIm[k] * gIm[k];
        im += yRe[k] * gIm[k];
        im += yIm[k] * gRe[k];
        accRe[k] = re;
        accIm[k] = im;
    }

    accRe[0] = dc;
    accIm[0] = nyquist;
}

using MultiplyAdd = void (*) (float*, float*, const float*, const float*, const float*, const float*, int) noexcept;
using MultiplyAddTwice = void (*) (float*, float*, const float*, const float*, const float*, const float*,
                                   const float*, const float*, const float*, const float*, int) noexcept;
using Unpack = void (*) (const float*, const float*, const float*, float*, float*, int) noexcept;
using Pack = void (*) (const float*, const float*, const float*, const float*, float*, int) noexcept;

template <bool Adds>
void multiplyAddPortable (float* accRe, float* accIm, const float* xRe, const float* xIm,
                          const float* hRe, const float* hIm, int n) noexcept
{
    multiplyAddBins<Adds> (accRe, accIm, xRe, xIm, hRe, hIm, n);
}

template <bool Adds>
void multiplyAddTwicePortable (float* accRe, float* accIm, const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                               const float* yRe, const float* yIm, const float* gRe, const float* gIm, int n) noexcept
{
    multiplyAddBinsTwice<Adds> (accRe, accIm, xRe, xIm, hRe, hIm, yRe, yIm, gRe, gIm, n);
}

// The multiply-add is most of a convolution's work: on x86, CPUs with AVX2 and FMA get a
// copy built for them, chosen once when the library loads.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
template <bool Adds>
__attribute__ ((target ("avx2,fma")))
void multiplyAddAvx2 (float* accRe, float* accIm, const float* xRe, const float* xIm,
                      const float* hRe, const float* hIm, int n) noexcept
{
    multiplyAddBins<Adds> (accRe, accIm, xRe, xIm, hRe, hIm, n);
}

template <bool Adds>
__attribute__ ((target ("avx2,fma")))
void multiplyAddTwiceAvx2 (float* accRe, float* accIm, const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                           const float* yRe, const float* yIm, const float* gRe, const float* gIm, int n) noexcept
{
    multiplyAddBinsTwice<Adds> (accRe, accIm, xRe, xIm, hRe, hIm, yRe, yIm, gRe, gIm, n);
}

// Eight bins k.. and their mirrors n - k - 7.. a pass; bins 1 to 7 are done one by one, so
// the mirrored loads stay inside the arrays.
__attribute__ ((target ("avx2,fma")))
inline void deinterleave (const float* p, __m256& re, __m256& im) noexcept
{
    const auto a = _mm256_loadu_ps (p), b = _mm256_loadu_ps (p + 8);
    const auto evens = _mm256_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
    const auto odds = _mm256_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
    re = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (evens), _MM_SHUFFLE (3, 1, 2, 0)));
    im = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (odds), _MM_SHUFFLE (3, 1, 2, 0)));
}

__attribute__ ((target ("avx2,fma")))
inline void storeInterleaved (float* p, __m256 re, __m256 im) noexcept
{
    const auto low = _mm256_unpacklo_ps (re, im), high = _mm256_unpackhi_ps (re, im);
    _mm256_storeu_ps (p, _mm256_permute2f128_ps (low, high, 0x20));
    _mm256_storeu_ps (p + 8, _mm256_permute2f128_ps (low, high, 0x31));
}

/** MirrorPair for eight bins k.. against bins n - k - 7.. given in ascending order (reversed here). */
struct MirrorPairs
{
    __m256 sr, si, dr, di, c, s;
};

__attribute__ ((target ("avx2,fma")))
inline MirrorPairs mirrorPairs (__m256 ar, __m256 ai, __m256 br, __m256 bi, const float* wRe, const float* wIm) noexcept
{
    const auto reverse = _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0);
    br = _mm256_permutevar8x32_ps (br, reverse);
    bi = _mm256_permutevar8x32_ps (bi, reverse);
    return { _mm256_add_ps (ar, br), _mm256_sub_ps (ai, bi), _mm256_sub_ps (ar, br), _mm256_add_ps (ai, bi),
             _mm256_loadu_ps (wRe), _mm256_loadu_ps (wIm) };
}

__attribute__ ((target ("avx2,fma")))
void unpackAvx2 (const float* z, const float* wRe, const float* wIm, float* re, float* im, int n) noexcept
{
    unpackEnds (z, re, im);
    for (int k = 1; k < 8; ++k)
        unpackBin (z, wRe, wIm, re, im, n, k);

    for (int k = 8; k < n; k += 8)
    {
        __m256 ar, ai, br, bi;
        deinterleave (z + 2 * k, ar, ai);
        deinterleave (z + 2 * (n - k - 7), br, bi);
        const auto p = mirrorPairs (ar, ai, br, bi, wRe + k, wIm + k);
        _mm256_storeu_ps (re + k, _mm256_fmadd_ps (p.s, p.dr, _mm256_fmadd_ps (p.c, p.di, p.sr)));
        _mm256_storeu_ps (im + k, _mm256_fmadd_ps (p.s, p.di, _mm256_fnmadd_ps (p.c, p.dr, p.si)));
    }
}

__attribute__ ((target ("avx2,fma")))
void packAvx2 (const float* re, const float* im, const float* wRe, const float* wIm, float* z, int n) noexcept
{
    packEnds (re, im, z);
    for (int k = 1; k < 8; ++k)
        packBin (re, im, wRe, wIm, z, n, k);

    for (int k = 8; k < n; k += 8)
    {
        const auto p = mirrorPairs (_mm256_loadu_ps (re + k), _mm256_loadu_ps (im + k),
                                    _mm256_loadu_ps (re + n - k - 7), _mm256_loadu_ps (im + n - k - 7), wRe + k, wIm + k);
        storeInterleaved (z + 2 * k, _mm256_fmadd_ps (p.s, p.dr, _mm256_fnmadd_ps (p.c, p.di, p.sr)),
                          _mm256_fmadd_ps (p.s, p.di, _mm256_fmadd_ps (p.c, p.dr, p.si)));
    }
}

bool cpuHasAvx2AndFma() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

const bool useAvx2 = cpuHasAvx2AndFma();
const MultiplyAdd multiplyAddForThisCpu = useAvx2 ? multiplyAddAvx2<true> : multiplyAddPortable<true>;
const MultiplyAddTwice multiplyAddTwiceForThisCpu = useAvx2 ? multiplyAddTwiceAvx2<true> : multiplyAddTwicePortable<true>;
const MultiplyAdd multiplyForThisCpu = useAvx2 ? multiplyAddAvx2<false> : multiplyAddPortable<false>;
const MultiplyAddTwice multiplyTwiceForThisCpu = useAvx2 ? multiplyAddTwiceAvx2<false> : multiplyAddTwicePortable<false>;
const Unpack unpackForThisCpu = useAvx2 ? unpackAvx2 : unpackPortable;
const Pack packForThisCpu = useAvx2 ? packAvx2 : packPortable;
#else
const MultiplyAdd multiplyAddForThisCpu = multiplyAddPortable<true>;
const MultiplyAddTwice multiplyAddTwiceForThisCpu = multiplyAddTwicePortable<true>;
const MultiplyAdd multiplyForThisCpu = multiplyAddPortable<false>;
const MultiplyAddTwice multiplyTwiceForThisCpu = multiplyAddTwicePortable<false>;
const Unpack unpackForThisCpu = unpackPortable;
const Pack packForThisCpu = packPortable;
#endif
} // namespace

void multiplyAdd (float* accRe, float* accIm, const float* xRe, const float* xIm,
                  const float* hRe, const float* hIm, int n, bool overwrite) noexcept
{
    (overwrite ? multiplyForThisCpu : multiplyAddForThisCpu) (accRe, accIm, xRe, xIm, hRe, hIm, n);
}

void multiplyAddTwice (float* accRe, float* accIm, const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                       const float* yRe, const float* yIm, const float* gRe, const float* gIm, int n, bool overwrite) noexcept
{
    (overwrite ? multiplyTwiceForThisCpu : multiplyAddTwiceForThisCpu) (accRe, accIm, xRe, xIm, hRe, hIm, yRe, yIm, gRe, gIm, n);
}
void unpackRealSpectrum (const float* z, const float* wRe, const float* wIm, float* re, float* im, int n) noexcept
{
    // The vector pass needs whole vectors past the first eight bins.
    if (n % 8 == 0 && n >= 16)
        return unpackForThisCpu (z, wRe, wIm, re, im, n);
    unpackPortable (z, wRe, wIm, re, im, n);
}

void packRealSpectrum (const float* re, const float* im, const float* wRe, const float* wIm, float* z, int n) noexcept
{
    if (n % 8 == 0 && n >= 16)
        return packForThisCpu (re, im, wRe, wIm, z, n);
    packPortable (re, im, wRe, wIm, z, n);
}
} // namespace tonvik::spectra
