#include "engine/cabpath/SplitSpectra.h"

namespace tonvik::spectra
{
void split (const float* __restrict interleaved, float* __restrict re, float* __restrict im, int n) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        re[k] = interleaved[2 * k];
        im[k] = interleaved[2 * k + 1];
    }
    im[0] = interleaved[2 * n];
}

void interleave (const float* __restrict re, const float* __restrict im, float* __restrict interleaved, int n) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        interleaved[2 * k] = re[k];
        interleaved[2 * k + 1] = im[k];
    }
    interleaved[1] = 0.0f;
    interleaved[2 * n] = im[0];
    interleaved[2 * n + 1] = 0.0f;
}

namespace
{
// Written as four fused multiply-adds per bin and partition, and two partitions per pass
// where there are two, so the accumulator is loaded and stored half as often.
inline __attribute__ ((always_inline))
void multiplyAddBins (float* __restrict accRe, float* __restrict accIm, const float* __restrict xRe, const float* __restrict xIm,
                      const float* __restrict hRe, const float* __restrict hIm, int n) noexcept
{
    // Bins 0 and n are real: their products have no cross terms.
    const auto dc = accRe[0] + xRe[0] * hRe[0];
    const auto nyquist = accIm[0] + xIm[0] * hIm[0];

    for (int k = 0; k < n; ++k)
    {
        auto re = accRe[k];
        auto im = accIm[k];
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

inline __attribute__ ((always_inline))
void multiplyAddBinsTwice (float* __restrict accRe, float* __restrict accIm,
                           const float* __restrict xRe, const float* __restrict xIm,
                           const float* __restrict hRe, const float* __restrict hIm,
                           const float* __restrict yRe, const float* __restrict yIm,
                           const float* __restrict gRe, const float* __restrict gIm, int n) noexcept
{
    const auto dc = accRe[0] + xRe[0] * hRe[0] + yRe[0] * gRe[0];
    const auto nyquist = accIm[0] + xIm[0] * hIm[0] + yIm[0] * gIm[0];

    for (int k = 0; k < n; ++k)
    {
        auto re = accRe[k];
        auto im = accIm[k];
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

void multiplyAddPortable (float* accRe, float* accIm, const float* xRe, const float* xIm,
                          const float* hRe, const float* hIm, int n) noexcept
{
    multiplyAddBins (accRe, accIm, xRe, xIm, hRe, hIm, n);
}

void multiplyAddTwicePortable (float* accRe, float* accIm, const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                               const float* yRe, const float* yIm, const float* gRe, const float* gIm, int n) noexcept
{
    multiplyAddBinsTwice (accRe, accIm, xRe, xIm, hRe, hIm, yRe, yIm, gRe, gIm, n);
}

// The multiply-add is most of a convolution's work: on x86, CPUs with AVX2 and FMA get a
// copy built for them, chosen once when the library loads.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__ ((target ("avx2,fma")))
void multiplyAddAvx2 (float* accRe, float* accIm, const float* xRe, const float* xIm,
                      const float* hRe, const float* hIm, int n) noexcept
{
    multiplyAddBins (accRe, accIm, xRe, xIm, hRe, hIm, n);
}

__attribute__ ((target ("avx2,fma")))
void multiplyAddTwiceAvx2 (float* accRe, float* accIm, const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                           const float* yRe, const float* yIm, const float* gRe, const float* gIm, int n) noexcept
{
    multiplyAddBinsTwice (accRe, accIm, xRe, xIm, hRe, hIm, yRe, yIm, gRe, gIm, n);
}

bool cpuHasAvx2AndFma() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

const bool useAvx2 = cpuHasAvx2AndFma();
const MultiplyAdd multiplyAddForThisCpu = useAvx2 ? multiplyAddAvx2 : multiplyAddPortable;
const MultiplyAddTwice multiplyAddTwiceForThisCpu = useAvx2 ? multiplyAddTwiceAvx2 : multiplyAddTwicePortable;
#else
const MultiplyAdd multiplyAddForThisCpu = multiplyAddPortable;
const MultiplyAddTwice multiplyAddTwiceForThisCpu = multiplyAddTwicePortable;
#endif
} // namespace

void multiplyAdd (float* accRe, float* accIm, const float* xRe, const float* xIm,
                  const float* hRe, const float* hIm, int n) noexcept
{
    multiplyAddForThisCpu (accRe, accIm, xRe, xIm, hRe, hIm, n);
}

void multiplyAddTwice (float* accRe, float* accIm, const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                       const float* yRe, const float* yIm, const float* gRe, const float* gIm, int n) noexcept
{
    multiplyAddTwiceForThisCpu (accRe, accIm, xRe, xIm, hRe, hIm, yRe, yIm, gRe, gIm, n);
}
} // namespace tonvik::spectra
