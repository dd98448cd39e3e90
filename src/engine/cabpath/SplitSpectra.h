#pragma once

// A spectrum of `bins` complex values is kept split: `stride` real parts, then `stride`
// imaginary ones, both zero beyond `bins`. The stride is a multiple of 16 floats, so every
// spectrum of FFTW-aligned storage starts aligned and loops run over whole vectors.
namespace tonvik::spectra
{
inline int strideFor (int bins) noexcept { return (bins + 15) / 16 * 16; }

/** From interleaved complex (as FFTW gives) into split form. */
inline void split (const float* __restrict interleaved, float* __restrict re, float* __restrict im, int bins) noexcept
{
    for (int k = 0; k < bins; ++k)
    {
        re[k] = interleaved[2 * k];
        im[k] = interleaved[2 * k + 1];
    }
}

/** acc += x * h over `stride` bins. */
inline void multiplyAdd (float* __restrict accRe, float* __restrict accIm,
                         const float* __restrict xRe, const float* __restrict xIm,
                         const float* __restrict hRe, const float* __restrict hIm, int stride) noexcept
{
    for (int k = 0; k < stride; ++k)
    {
        accRe[k] += xRe[k] * hRe[k] - xIm[k] * hIm[k];
        accIm[k] += xRe[k] * hIm[k] + xIm[k] * hRe[k];
    }
}

/** interleaved = acc + x * h, for the inverse transform. */
inline void multiplyAddInterleaved (float* __restrict interleaved,
                                    const float* __restrict accRe, const float* __restrict accIm,
                                    const float* __restrict xRe, const float* __restrict xIm,
                                    const float* __restrict hRe, const float* __restrict hIm, int bins) noexcept
{
    for (int k = 0; k < bins; ++k)
    {
        interleaved[2 * k] = accRe[k] + xRe[k] * hRe[k] - xIm[k] * hIm[k];
        interleaved[2 * k + 1] = accIm[k] + xRe[k] * hIm[k] + xIm[k] * hRe[k];
    }
}

/** interleaved = acc, for the inverse transform. */
inline void interleave (const float* __restrict re, const float* __restrict im, float* __restrict interleaved, int bins) noexcept
{
    for (int k = 0; k < bins; ++k)
    {
        interleaved[2 * k] = re[k];
        interleaved[2 * k + 1] = im[k];
    }
}
} // namespace tonvik::spectra
