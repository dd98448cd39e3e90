// floor: this core's sustained rate on the operation that dominates partitioned
// convolution, a complex multiply-accumulate over FFT-sized spectra.
// B1c: the four convolvers of B1 alone (CORAL I and DIAMOND I on both channels, 48 kHz,
// 128-sample blocks), against the lower bound that rate gives for an ideal two-level
// non-uniform partitioning of the same IRs; "B1c framework": the framework's convolution
// on the same IRs, as the reference.
#include "BenchResults.h"
#include "BenchSettings.h"
#include "ProcessorRunner.h"

#include "resources/FactoryIRs.h"
#include "engine/cabpath/IRPreparation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr int floorBins = 1025; // the spectrum of a 2048-point real FFT
constexpr int floorPartitions = 12;
constexpr double flopsPerComplexMac = 8.0;

inline __attribute__ ((always_inline))
void multiplyAccumulateBins (const float* __restrict aRe, const float* __restrict aIm,
                             const float* __restrict bRe, const float* __restrict bIm,
                             float* __restrict accRe, float* __restrict accIm, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        accRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        accIm[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
    }
}

// The same code generation the engine's multiply-add gets on this CPU, so the floor is the core's best.
void multiplyAccumulatePortable (const float* aRe, const float* aIm, const float* bRe, const float* bIm,
                                 float* accRe, float* accIm, int n) noexcept
{
    multiplyAccumulateBins (aRe, aIm, bRe, bIm, accRe, accIm, n);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__ ((target ("avx2,fma")))
void multiplyAccumulateAvx2 (const float* aRe, const float* aIm, const float* bRe, const float* bIm,
                             float* accRe, float* accIm, int n) noexcept
{
    multiplyAccumulateBins (aRe, aIm, bRe, bIm, accRe, accIm, n);
}
#endif

void multiplyAccumulate (const float* aRe, const float* aIm, const float* bRe, const float* bIm,
                         float* accRe, float* accIm, int n) noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    if (avx2)
        return multiplyAccumulateAvx2 (aRe, aIm, bRe, bIm, accRe, accIm, n);
#endif
    multiplyAccumulatePortable (aRe, aIm, bRe, bIm, accRe, accIm, n);
}

/** Rates of `rounds` timed rounds, in FLOP/s. */
std::vector<double> measureFloorRounds (int rounds)
{
    const auto size = (size_t) floorBins * floorPartitions;
    std::vector<float> aRe (size), aIm (size), bRe (size), bIm (size), accRe ((size_t) floorBins), accIm ((size_t) floorBins);
    juce::Random random (3);
    for (size_t i = 0; i < size; ++i)
    {
        aRe[i] = random.nextFloat() - 0.5f;
        aIm[i] = random.nextFloat() - 0.5f;
        bRe[i] = 1.0e-3f * (random.nextFloat() - 0.5f);
        bIm[i] = 1.0e-3f * (random.nextFloat() - 0.5f);
    }

    std::vector<double> rates;
    for (int round = 0; round < rounds; ++round)
    {
        const int passes = 400;
        const auto start = std::chrono::steady_clock::now();
        for (int pass = 0; pass < passes; ++pass)
        {
            std::fill (accRe.begin(), accRe.end(), 0.0f);
            std::fill (accIm.begin(), accIm.end(), 0.0f);
            for (int p = 0; p < floorPartitions; ++p)
            {
                const auto offset = (size_t) p * floorBins;
                multiplyAccumulate (aRe.data() + offset, aIm.data() + offset, bRe.data() + offset, bIm.data() + offset,
                                    accRe.data(), accIm.data(), floorBins);
            }
            benchmark::DoNotOptimize (accRe.data());
            benchmark::DoNotOptimize (accIm.data());
            benchmark::ClobberMemory();
        }
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        rates.push_back (flopsPerComplexMac * floorBins * floorPartitions * passes / seconds);
    }
    return rates;
}

double measureFloor()
{
    const auto rates = measureFloorRounds (5);
    return *std::max_element (rates.begin(), rates.end());
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double realFftFlops (double n) { return 2.5 * n * std::log2 (n); }

/** FLOP per sample of the cheapest two-level partitioning of an IR of `length` samples
    for blocks of `block` samples: a uniformly partitioned head of h taps run every
    block and a tail partitioned in h-sample pieces run every h samples. */
double twoLevelFlopsPerSample (int length, int block)
{
    const double b = block, l = length;
    const auto headCost = [b] (double h) { return (2.0 * realFftFlops (2.0 * b) + h / b * (b + 1.0) * flopsPerComplexMac) / b; };

    double best = headCost (l);
    for (double h = 2.0 * b; h < l; h *= 2.0)
    {
        const auto tail = (2.0 * realFftFlops (2.0 * h) + (l - h) / h * (h + 1.0) * flopsPerComplexMac) / h;
        best = std::min (best, headCost (h) + tail);
    }
    return best;
}

void Floor (benchmark::State& state)
{
    double rate = 0.0;
    for (auto _ : state)
        rate = std::max (rate, measureFloor());

    tonvik::bench::floorFlopsPerSecond() = rate;
    state.counters["gflop_per_s"] = rate * 1.0e-9;
}

void B1c_ConvolutionOfB1 (benchmark::State& state)
{
    using tonvik::bench::factoryIndexOf;
    const double sampleRate = 48000.0;
    const int blockSize = 128;
    const std::vector<int> irs { factoryIndexOf ("CORAL I"), factoryIndexOf ("DIAMOND I"),
                                 factoryIndexOf ("CORAL I"), factoryIndexOf ("DIAMOND I") };

    double boundFlops = 0.0, taps = 0.0;
    for (auto index : irs)
    {
        juce::AudioBuffer<float> ir;
        if (! fetchIRForAnalysis (index, 0, nullptr, ir, sampleRate))
        {
            state.SkipWithError ("factory IR missing");
            return;
        }
        boundFlops += sampleRate * twoLevelFlopsPerSample (ir.getNumSamples(), blockSize);
        taps += ir.getNumSamples() / (double) irs.size();
    }
    tonvik::bench::convolutionLowerBoundFlopsPerSecond() = boundFlops;

    tonvik::bench::ConvolverRunner runner (irs, blockSize);
    tonvik::bench::ConvolverRunner framework (irs, blockSize, true);
    // The floor is measured between the passes as well, so that both see the same load on a
    // shared machine, and taken as the median of its rounds as the rows take theirs.
    std::vector<double> floorRates;
    for (auto _ : state)
    {
        runner.runPass();
        for (auto rate : measureFloorRounds (5))
            floorRates.push_back (rate);
        framework.runPass();
    }
    tonvik::bench::floorFlopsPerSecond() = median (floorRates);
    framework.finish (state, "B1c framework");
    const auto row = runner.finish (state, "B1c");

    state.counters["bound_mflop_per_s"] = boundFlops * 1.0e-6;
    state.counters["mean_taps"] = taps;
    if (const auto floor = tonvik::bench::floorFlopsPerSecond(); floor > 0.0)
    {
        const auto boundMs = 1000.0 * boundFlops / floor;
        state.counters["bound_ms_per_s"] = boundMs;
        state.counters["x_bound"] = row.cpuMsPerSecond / boundMs;
    }
}
} // namespace

BENCHMARK (Floor)->Name ("floor")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (B1c_ConvolutionOfB1)->Unit (benchmark::kMillisecond)->Iterations (5);
