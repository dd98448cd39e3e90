// What a block pays when it starts with cold caches and TLBs, measured without any audio
// code: after the same eviction as the paced rows, the time to read one cache line from
// each of N places, spread over 4 KB pages or packed into one transparent huge page, with
// the loads independent (they may overlap) or chained (each waits for the one before).
// The paced rows' cost above their back-to-back rows is compared against these figures.
#include "ProcessorRunner.h"

#include "engine/cabpath/FftwRealTransform.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace
{
using namespace tonvik::bench;

constexpr size_t hugePage = (size_t) 2 << 20;

struct Region
{
    explicit Region (bool huge)
    {
        bytes = 4 * hugePage;
        memory = static_cast<unsigned char*> (mmap (nullptr, bytes + hugePage, PROT_READ | PROT_WRITE,
                                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        base = reinterpret_cast<unsigned char*> (((uintptr_t) memory + hugePage - 1) & ~(uintptr_t) (hugePage - 1));
        madvise (base, bytes, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
        std::fill (base, base + bytes, (unsigned char) 0);
    }
    ~Region() { munmap (memory, bytes + hugePage); }

    unsigned char* memory = nullptr;
    unsigned char* base = nullptr;
    size_t bytes = 0;
};

/** range(0): places; range(1): 0 = one per 4 KB page, 1 = packed in one huge page;
    range(2): 0 = independent loads, 1 = chained. */
void ColdLoads (benchmark::State& state)
{
    const auto places = (size_t) state.range (0);
    const bool huge = state.range (1) != 0;
    const bool chained = state.range (2) != 0;
    Region region (huge);

    // Spread: every place on its own page, pages in random order. Packed: one page's worth of
    // distinct lines per 4 KB, all within the first huge page.
    std::vector<size_t> offsets (places);
    std::mt19937 random (7);
    for (size_t i = 0; i < places; ++i)
        offsets[i] = huge ? (i * 4096 + 64 * (i % 64)) % hugePage : i * 4096 * 2 + 64 * (i % 64);
    std::shuffle (offsets.begin(), offsets.end(), random);
    for (size_t i = 0; i < places; ++i)
        *reinterpret_cast<size_t*> (region.base + offsets[i]) = offsets[(i + 1) % places];

    double totalUs = 0.0;
    size_t blocks = 0;
    for (auto _ : state)
    {
        for (int b = 0; b < 200; ++b)
        {
            evictCaches();
            const auto start = std::chrono::steady_clock::now();
            size_t sum = 0;
            if (chained && places > 0)
            {
                auto at = offsets[0];
                for (size_t i = 0; i < places; ++i)
                    at = *reinterpret_cast<volatile size_t*> (region.base + at);
                sum = at;
            }
            else
            {
                for (auto offset : offsets)
                    sum += *reinterpret_cast<volatile size_t*> (region.base + offset);
            }
            totalUs += std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
            ++blocks;
            benchmark::DoNotOptimize (sum);
        }
    }
    state.counters["us_per_block"] = totalUs / (double) blocks;
    state.counters["ns_per_place"] = 1000.0 * totalUs / (double) blocks / (double) places;
}
} // namespace

BENCHMARK (ColdLoads)->Name ("cold_loads")->ArgNames ({ "places", "huge", "chained" })
    ->ArgsProduct ({ { 0, 16, 64, 256 }, { 0, 1 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->Iterations (2);

namespace
{
/** One forward and one inverse real transform after the eviction; range(1) = 2 runs the pair
    again on other buffers, so the second pair finds the code and FFTW's tables warm. */
void ColdTransforms (benchmark::State& state)
{
    const auto size = (int) state.range (0);
    const auto pairs = (int) state.range (1);
    const auto fft = RealFft::ofSize (size);
    std::vector<FftwBuffer> time, spectrum, scratch;
    for (int i = 0; i < 2; ++i)
    {
        time.emplace_back ((size_t) size);
        spectrum.emplace_back ((size_t) size);
        scratch.emplace_back ((size_t) size + 2);
    }

    double firstUs = 0.0, totalUs = 0.0;
    size_t blocks = 0;
    for (auto _ : state)
    {
        for (int b = 0; b < 200; ++b)
        {
            evictCaches();
            const auto start = std::chrono::steady_clock::now();
            auto split = start;
            for (int p = 0; p < pairs; ++p)
            {
                auto* re = spectrum[(size_t) p].data();
                auto* im = re + size / 2;
                fft->forward (time[(size_t) p].data(), re, im, scratch[(size_t) p].data());
                fft->inverse (re, im, time[(size_t) p].data(), scratch[(size_t) p].data());
                if (p == 0)
                    split = std::chrono::steady_clock::now();
            }
            const auto end = std::chrono::steady_clock::now();
            firstUs += std::chrono::duration<double, std::micro> (split - start).count();
            totalUs += std::chrono::duration<double, std::micro> (end - start).count();
            ++blocks;
        }
    }
    state.counters["first_pair_us"] = firstUs / (double) blocks;
    state.counters["later_pairs_us"] = (totalUs - firstUs) / (double) blocks;
}
} // namespace

BENCHMARK (ColdTransforms)->Name ("cold_transforms")->ArgNames ({ "size", "pairs" })
    ->ArgsProduct ({ { 128, 256, 1024 }, { 2 } })->Unit (benchmark::kMillisecond)->Iterations (2);
