/*
 * Computes a convolution in double precision by way of the frequency domain, as an offline
 * reference. convolveOffline pads both inputs to one power-of-two size, sends them through
 * fftInPlace, multiplies the two spectra and transforms the product back.
 */
#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace tonvik::test
{
/** In-place radix-2 FFT in double precision; the size must be a power of two. */
inline void fftInPlace (std::vector<std::complex<double>>& a, bool inverse)
{
    const auto n = a.size();
    // Bit-reversal permutation: j counts upwards with its bits mirrored, so for n = 8 it runs 4,
    // 2, 6, 1, 5, 3, 7. Swapping only when i < j exchanges each pair once instead of undoing it.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }

    const double sign = inverse ? 1.0 : -1.0;
    std::vector<std::complex<double>> twiddles;
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const auto half = length / 2;
        twiddles.resize (half);
        for (size_t k = 0; k < half; ++k)
            twiddles[k] = std::polar (1.0, sign * 2.0 * M_PI * (double) k / (double) length);

        for (size_t start = 0; start < n; start += length)
            for (size_t k = 0; k < half; ++k)
            {
                const auto u = a[start + k];
                const auto v = a[start + k + half] * twiddles[k];
                a[start + k] = u + v;
                a[start + k + half] = u - v;
            }
    }

    // Only the inverse is scaled, so a forward and an inverse pass together give the input back.
    if (inverse)
        for (auto& x : a)
            x /= (double) n;
}

/** The first x.size() samples of the linear convolution of x with h, in double precision. */
inline std::vector<double> convolveOffline (const std::vector<float>& x, const float* h, size_t taps)
{
    // A size of at least x.size() + taps holds the whole linear result, so nothing wraps round
    // into the samples returned: 256 samples and 3000 taps give 4096.
    size_t n = 1;
    while (n < x.size() + taps)
        n <<= 1;

    std::vector<std::complex<double>> a (n), b (n);
    for (size_t i = 0; i < x.size(); ++i)
        a[i] = x[i];
    for (size_t i = 0; i < taps; ++i)
        b[i] = h[i];

    fftInPlace (a, false);
    fftInPlace (b, false);
    for (size_t i = 0; i < n; ++i)
        a[i] *= b[i];
    fftInPlace (a, true);

    std::vector<double> y (x.size());
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = a[i].real();
    return y;
}
} // namespace tonvik::test
