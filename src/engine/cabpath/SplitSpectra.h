#pragma once

// The spectrum of a real transform of 2 * n points is kept split in n real parts and n
// imaginary parts. Bins 0 and n are both real, so the imaginary slot of bin 0 carries the
// real part of bin n: n is a power of two, the arrays stay aligned and every loop runs over
// whole vectors.
namespace tonvik::spectra
{
/** From FFTW's interleaved n + 1 bins into split form. */
void split (const float* interleaved, float* re, float* im, int n) noexcept;

/** From split form into FFTW's interleaved n + 1 bins. */
void interleave (const float* re, const float* im, float* interleaved, int n) noexcept;

/** acc += x * h over n split bins. */
void multiplyAdd (float* accRe, float* accIm, const float* xRe, const float* xIm,
                  const float* hRe, const float* hIm, int n) noexcept;

/** acc += x * h + y * g over n split bins. */
void multiplyAddTwice (float* accRe, float* accIm, const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                       const float* yRe, const float* yIm, const float* gRe, const float* gIm, int n) noexcept;
} // namespace tonvik::spectra
