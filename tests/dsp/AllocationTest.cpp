// Counts heap allocations made by the stages on the audio path. The counter replaces the C
// allocator for this test binary, so it is compiled out under the sanitizers, which own it.
#include "StageHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <random>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TONVIK_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define TONVIK_COUNT_ALLOCATIONS 0
 #endif
#endif

#ifndef TONVIK_COUNT_ALLOCATIONS
 #define TONVIK_COUNT_ALLOCATIONS 1
#endif

namespace
{
thread_local bool countingAllocations = false;
std::atomic<int> allocationCount { 0 };

void noteAllocation()
{
    if (countingAllocations)
        allocationCount.fetch_add (1);
}
} // namespace

#if TONVIK_COUNT_ALLOCATIONS
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);

void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12;
}
}
#endif

namespace
{
using namespace tonvik::test;
namespace ids = tonvik::ids;

TEST (AudioPath, ProcessingAllocatesNothing)
{
#if ! TONVIK_COUNT_ALLOCATIONS
    GTEST_SKIP() << "the sanitizer owns the allocator";
#endif
    constexpr int blockSize = 256;

    for (auto rate : { 44100.0, 96000.0 })
    {
        StageChain chain;
        chain.cabsOn = 2.0f;
        chain.summed = 0.5f;
        chain.prepare (rate, blockSize);

        std::vector<Signal> channels { makeWhiteNoise ((int) rate, 0.5, 3), makeWhiteNoise ((int) rate, 0.5, 4) };
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        allocationCount.store (0);

        processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int)
        {
            // Every block moves every setting, so that each ramp, redesign and bypass path runs.
            for (int b = 0; b < 8; ++b)
                chain.params.set (ids::eq60 + b, -12.0f + 24.0f * unit (rng));
            chain.params.set (ids::cabEqHPF, 2000.0f * unit (rng));
            chain.params.set (ids::cabEqLPF, 1000.0f + 19001.0f * unit (rng));
            chain.params.set (ids::cabEqBypass, unit (rng) < 0.1f ? 1.0f : 0.0f);
            chain.params.set (ids::unmudOn, unit (rng) < 0.8f ? 1.0f : 0.0f);
            chain.params.set (ids::unmudThresh, -48.0f * unit (rng));
            chain.params.set (ids::push, 100.0f * unit (rng));
            chain.params.set (ids::size, 100.0f * unit (rng));
            chain.params.set (ids::outputGain, -24.0f + 48.0f * unit (rng));
            chain.params.set (ids::clipMode, (float) (int) (2.99f * unit (rng)));
            chain.params.set (ids::bypassOn, unit (rng) < 0.1f ? 1.0f : 0.0f);

            countingAllocations = true;
            chain.processBlock (block);
            countingAllocations = false;
        });

        EXPECT_EQ (allocationCount.load(), 0) << rate;
    }
}

TEST (AudioPath, AllocationCounterSeesAnAllocation)
{
#if ! TONVIK_COUNT_ALLOCATIONS
    GTEST_SKIP() << "the sanitizer owns the allocator";
#endif
    allocationCount.store (0);
    countingAllocations = true;
    auto block = std::make_unique<juce::AudioBuffer<float>> (2, 64);
    countingAllocations = false;
    EXPECT_GT (allocationCount.load(), 0);
}
} // namespace
