// This binary is linked with FFTW's execute functions wrapped (see tests/CMakeLists.txt):
// every call the framework or the convolution engine makes into FFTW passes through the
// counters below, so the tests see which FFT really runs.
#include "engine/cabpath/PartitionedConvolution.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <mutex>
#include <set>
#include <vector>

extern "C"
{
void __real_fftwf_execute_dft_r2c (void* plan, void* in, void* out);
void __real_fftwf_execute_dft_c2r (void* plan, void* in, void* out);
void __real_fftwf_execute_dft (void* plan, void* in, void* out);

std::atomic<int> fftwForwardCalls { 0 };
std::atomic<int> fftwInverseCalls { 0 };
std::atomic<int> fftwComplexCalls { 0 };
std::mutex complexPlansLock;
std::set<void*> complexPlans;

void __wrap_fftwf_execute_dft_r2c (void* plan, void* in, void* out)
{
    fftwForwardCalls.fetch_add (1);
    __real_fftwf_execute_dft_r2c (plan, in, out);
}

void __wrap_fftwf_execute_dft_c2r (void* plan, void* in, void* out)
{
    fftwInverseCalls.fetch_add (1);
    __real_fftwf_execute_dft_c2r (plan, in, out);
}

void __wrap_fftwf_execute_dft (void* plan, void* in, void* out)
{
    fftwComplexCalls.fetch_add (1);
    {
        const std::lock_guard<std::mutex> lock (complexPlansLock);
        complexPlans.insert (plan);
    }
    __real_fftwf_execute_dft (plan, in, out);
}
}

TEST (FftBackend, FrameworkFftRunsOnFftw)
{
    constexpr int order = 10, size = 1 << order, bin = 37;
    juce::dsp::FFT fft (order);

    std::vector<float> data (2 * size, 0.0f);
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = (float) std::cos (juce::MathConstants<double>::twoPi * bin * i / size);

    const auto forwardBefore = fftwForwardCalls.load();
    fft.performRealOnlyForwardTransform (data.data());
    EXPECT_EQ (fftwForwardCalls.load() - forwardBefore, 1);

    // The transform is right, too: all energy in the one bin, size / 2 in magnitude.
    const auto* spectrum = reinterpret_cast<const std::complex<float>*> (data.data());
    EXPECT_NEAR (std::abs (spectrum[bin]), size / 2.0, 1.0e-3 * size);
    EXPECT_NEAR (std::abs (spectrum[bin + 1]), 0.0, 1.0e-3 * size);

    const auto inverseBefore = fftwInverseCalls.load();
    fft.performRealOnlyInverseTransform (data.data());
    EXPECT_EQ (fftwInverseCalls.load() - inverseBefore, 1);
    EXPECT_NEAR (data[0], 1.0f, 1.0e-4f);
}

TEST (FftBackend, ConvolutionEnginesRunOnFftw)
{
    const double rate = 48000.0;
    PartitionedConvolution engine (256);

    juce::AudioBuffer<float> ir (1, 3000);
    ir.clear();
    ir.setSample (0, 0, 1.0f);
    engine.loadImpulseResponse (std::move (ir), rate);
    engine.prepare (rate);

    juce::AudioBuffer<float> block (1, 256);
    block.clear();
    const auto callsBefore = fftwComplexCalls.load();
    {
        const std::lock_guard<std::mutex> lock (complexPlansLock);
        complexPlans.clear();
    }
    for (int i = 0; i < 8; ++i)
        engine.process (juce::dsp::AudioBlock<float> (block));

    // One transform each way per block (an IR this short is all head), each a complex
    // transform of half the size: two plans, eight calls each.
    EXPECT_EQ (fftwComplexCalls.load() - callsBefore, 16);
    const std::lock_guard<std::mutex> lock (complexPlansLock);
    EXPECT_EQ (complexPlans.size(), 2u);
}
