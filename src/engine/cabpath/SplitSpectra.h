#pragma once

// The spectrum of a real transform of 2 * n points is kept split in n real parts and n
// imaginary parts. Bins 0 and n are both real, so the imaginary slot of bin 0 carries the
// real part of bin n: n is a power of two, the arrays stay aligned and every loop runs over
// whole vectors.
//
// A real transform of 2 * n points is run as a complex transform of n points (the samples
// taken in pairs as complex numbers) and one pass that separates the two halves; the pass
// also writes the split form, so no separate reordering pass is needed.
namespace tonvik::spectra
{
/** Twice the spectrum of 2 * n real samples, in split form, from the n-point forward complex
    transform `z` (n interleaved bins) of those samples taken in pairs. `wRe`/`wIm` hold
    exp (-i pi k / n) for k < n. */
void unpackRealSpectrum (const float* z, const float* wRe, const float* wIm, float* re, float* im, int n) noexcept;

/** The n interleaved bins whose n-point backward complex transform is 2 * n real samples
    (taken in pairs): 2 * n times the inverse DFT of the split spectrum. */
void packRealSpectrum (const float* re, const float* im, const float* wRe, const float* wIm, float* z, int n) noexcept;

/** acc += x * h over n split bins; with `overwrite`, acc = x * h without reading acc. */
void multiplyAdd (float* accRe, float* accIm, const float* xRe, const float* xIm,
                  const float* hRe, const float* hIm, int n, bool overwrite = false) noexcept;

/** acc += x * h + y * g over n split bins; with `overwrite`, acc = x * h + y * g. */
void multiplyAddTwice (float* accRe, float* accIm, const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                       const float* yRe, const float* yIm, const float* gRe, const float* gIm, int n, bool overwrite = false) noexcept;
} // namespace tonvik::spectra
