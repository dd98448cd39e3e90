#include "engine/cabpath/SplitSpectra.h"

// The multiply-add is most of a convolution's work: x86 builds carry a copy for CPUs with
// AVX2 and FMA, chosen once when the library loads.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
 #define TONVIK_SPECTRA_CLONES __attribute__ ((target_clones ("arch=haswell", "default")))
#else
 #define TONVIK_SPECTRA_CLONES
#endif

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

TONVIK_SPECTRA_CLONES
void multiplyAdd (float* __restrict accRe, float* __restrict accIm, const float* __restrict xRe, const float* __restrict xIm,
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
} // namespace tonvik::spectra
