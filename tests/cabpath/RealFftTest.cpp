// The engine's real transform: a complex transform of half the size plus one separating
// pass. Checked against a direct DFT in double precision, for sizes that take the scalar
// pass (16) and the vector pass (32 and up).
#include "engine/cabpath/FftwRealTransform.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
// Returns bins 0 to n/2, which is n/2 + 1 values; the rest of a real signal's spectrum mirrors
// them. The work grows with the square of the size.
std::vector<std::complex<double>> directSpectrum (const std::vector<float>& x)
{
    const auto n = (int) x.size();
    std::vector<std::complex<double>> bins ((size_t) n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k)
        for (int t = 0; t < n; ++t)
            bins[(size_t) k] += (double) x[(size_t) t] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * k * t / n);
    return bins;
}

// The spectrum is split into real and imaginary arrays of size/2 values each, one bin fewer than a
// real signal has; the last bin is stored in the imaginary part of the first. The scratch needs
// two floats more than the signal.
struct Transformed
{
    FftwBuffer time, re, im, scratch;
    explicit Transformed (int size)
        : time ((size_t) size), re ((size_t) size / 2), im ((size_t) size / 2), scratch ((size_t) size + 2) {}
};
} // namespace

TEST (RealFft, ForwardIsTwiceTheSpectrumWithTheLastBinBesideTheFirst)
{
    for (const int size : { 16, 32, 128, 256, 1024, 4096 })
    {
        SCOPED_TRACE (size);
        const auto fft = RealFft::ofSize (size);
        Transformed buffers (size);
        juce::Random random (size);
        std::vector<float> x ((size_t) size);
        // The copy in `x` is needed for the reference and for checking afterwards that the input
        // was left alone.
        for (int i = 0; i < size; ++i)
            x[(size_t) i] = buffers.time.data()[i] = random.nextFloat() * 2.0f - 1.0f;

        fft->forward (buffers.time.data(), buffers.re.data(), buffers.im.data(), buffers.scratch.data());

        const auto expected = directSpectrum (x);
        double worst = 0.0;
        // Bin 0 is left to the lines below, because its two slots hold two different bins.
        for (int k = 1; k < size / 2; ++k)
        {
            const std::complex<double> got (buffers.re.data()[k], buffers.im.data()[k]);
            worst = std::max (worst, std::abs (got - 2.0 * expected[(size_t) k]));
        }
        worst = std::max (worst, std::abs (buffers.re.data()[0] - 2.0 * expected[0].real()));
        // The bins at 0 and at half the sample rate are purely real, so the unused imaginary slot
        // of bin 0 can carry the latter.
        worst = std::max (worst, std::abs (buffers.im.data()[0] - 2.0 * expected[(size_t) size / 2].real()));
        // The allowed error grows with the size, as the bins do: 0.00016 for 16 points and about
        // 0.041 for 4096.
        EXPECT_LT (worst, 1.0e-5 * size) << "largest error against the direct DFT";

        for (int i = 0; i < size; ++i)
            ASSERT_EQ (buffers.time.data()[i], x[(size_t) i]) << "the forward transform changed its input at " << i;
    }
}

TEST (RealFft, InverseOfForwardIsTheSignalTimesTwiceTheSize)
{
    for (const int size : { 16, 32, 256, 2048 })
    {
        SCOPED_TRACE (size);
        const auto fft = RealFft::ofSize (size);
        Transformed buffers (size);
        std::vector<float> x ((size_t) size);
        // The single spike at sample 3 spreads over the whole spectrum, so bins away from the two
        // tones carry signal as well.
        for (int i = 0; i < size; ++i)
            x[(size_t) i] = buffers.time.data()[i] = (float) (std::sin (0.37 * i) + 0.25 * std::cos (2.9 * i) + (i == 3 ? 1.0 : 0.0));

        fft->forward (buffers.time.data(), buffers.re.data(), buffers.im.data(), buffers.scratch.data());
        // Wipes the input, so an inverse that wrote nothing could not pass on what was left in the
        // buffer.
        buffers.time.clear();
        fft->inverse (buffers.re.data(), buffers.im.data(), buffers.time.data(), buffers.scratch.data());

        float worst = 0.0f;
        // The forward transform doubles and the inverse does not divide by the size, so a round
        // trip at 16 points returns the signal times 32.
        for (int i = 0; i < size; ++i)
            worst = std::max (worst, std::abs (buffers.time.data()[i] / (2.0f * (float) size) - x[(size_t) i]));
        EXPECT_LT (worst, 2.0e-6f);
    }
}
