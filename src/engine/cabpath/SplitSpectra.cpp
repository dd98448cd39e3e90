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
inline __attribute__ ((always_inline))
void multiplyAddBins (float* __restrict accRe, float* __restrict accIm, const float* __restrict xRe, const float* __restrict xIm,
                      const float* __restrict hRe, const float* __restrict hIm, int n) noexcept
{
    // Bins 0 and n are real: their products have no cross terms.
    const auto dc = accRe[0] + xRe[0] * hRe[0];
    const auto nyquist = accIm[0] + xIm[0] * hIm[0];

    for (int k = 0; k < n; ++k)
    {
        const auto re = xRe[k] * hRe[k] - xIm[k] * hIm[k];
        const auto im = xRe[k] * hIm[k] + xIm[k] * hRe[k];
        accRe[k] += re;
        accIm[k] += im;
    }

    accRe[0] = dc;
    accIm[0] = nyquist;
}

using MultiplyAdd = void (*) (float*, float*, const float*, const float*, const float*, const float*, int) noexcept;

void multiplyAddPortable (float* accRe, float* accIm, const float* xRe, const float* xIm,
                          const float* hRe, const float* hIm, int n) noexcept
{
    multiplyAddBins (accRe, accIm, xRe, xIm, hRe, hIm, n);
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

MultiplyAdd chooseMultiplyAdd() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") ? multiplyAddAvx2 : multiplyAddPortable;
}
#else
MultiplyAdd chooseMultiplyAdd() noexcept { return multiplyAddPortable; }
#endif

const MultiplyAdd multiplyAddForThisCpu = chooseMultiplyAdd();
} // namespace

void multiplyAdd (float* accRe, float* accIm, const float* xRe, const float* xIm,
                  const float* hRe, const float* hIm, int n) noexcept
{
    multiplyAddForThisCpu (accRe, accIm, xRe, xIm, hRe, hIm, n);
}
} // namespace tonvik::spectra
