// Counts heap calls (every allocation entry point of the C library, and releases) made on the
// audio path. The counter replaces the C allocator for this test binary, so it is compiled out
// under the sanitizers, which own it.
#include "StageHarness.h"
#include "support/Sanitizers.h"
#include "support/Signals.h"

#include "plugin/TonvikAudioProcessor.h"
#include "resources/FactoryIRs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <random>

#include <malloc.h>
#include <unistd.h>

// Tests that rely on the counter check this and skip themselves where it is 0, because a count
// that cannot rise would let them pass without proof.
#define TONVIK_COUNT_ALLOCATIONS (! TONVIK_TEST_UNDER_SANITIZER)

namespace
{
// One flag per thread, so heap calls made by other threads during a measured block are not charged
// to the audio path. Its constant initialiser lets malloc read it without running any
// initialisation.
thread_local bool countingAllocations = false;
std::atomic<int> allocationCount { 0 };
// Storing a pointer in a volatile object makes it observable, so the compiler cannot drop an
// allocation that is released straight away.
void* volatile heapSink = nullptr;

// Runs inside malloc and free, so it must not allocate itself, or it would call itself without
// end.
void noteAllocation()
{
    if (countingAllocations)
        allocationCount.fetch_add (1);
}
} // namespace

#if TONVIK_COUNT_ALLOCATIONS
// C linkage gives these definitions the C library's own names, so calls from the linked libraries
// land here too. The default operator new gets its memory from malloc and is counted that way.
extern "C"
{
// The entry points of glibc beneath the public names. The replacements must forward to these,
// since calling malloc from malloc would recurse.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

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

// Counts once whether the block moves, grows in place or is new.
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

// Failure is reported through the return value, with a null pointer left in *result.
int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12;
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* valloc (size_t size)
{
    noteAllocation();
    return __libc_memalign ((size_t) sysconf (_SC_PAGESIZE), size);
}

void* pvalloc (size_t size)
{
    noteAllocation();
    const auto page = (size_t) sysconf (_SC_PAGESIZE);
    // Rounds up to whole pages: with pages of 4096 bytes, 16 becomes 4096 and 4097 becomes 8192.
    return __libc_memalign (page, (size + page - 1) / page * page);
}

void free (void* pointer)
{
    // Releasing null does no heap work, so it is not counted.
    if (pointer != nullptr)
        noteAllocation();
    __libc_free (pointer);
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
        // A fixed seed gives the same run of settings each time, so a failure can be repeated.
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        // Cleared for each rate, after the chain and the signals have been built.
        allocationCount.store (0);

        processInBlocks (channels, blockSize, [&] (juce::AudioBuffer<float>& block, int)
        {
            // Every block moves every setting, so that each ramp, redesign and bypass path runs.
            for (int b = 0; b < 8; ++b)
                chain.params.set (ids::eq60 + b, -12.0f + 24.0f * unit (rng));
            // The ranges reach into the zones where the cutoffs count as off, below 9.5 Hz and
            // from 20000.5 Hz, so switching a filter off and on is part of the run.
            chain.params.set (ids::cabEqHPF, 2000.0f * unit (rng));
            chain.params.set (ids::cabEqLPF, 1000.0f + 19001.0f * unit (rng));
            chain.params.set (ids::cabEqBypass, unit (rng) < 0.1f ? 1.0f : 0.0f);
            chain.params.set (ids::unmudOn, unit (rng) < 0.8f ? 1.0f : 0.0f);
            chain.params.set (ids::unmudThresh, -48.0f * unit (rng));
            chain.params.set (ids::push, 100.0f * unit (rng));
            chain.params.set (ids::size, 100.0f * unit (rng));
            chain.params.set (ids::outputGain, -24.0f + 48.0f * unit (rng));
            // Truncation turns the random value into mode 0, 1 or 2: 0.5 gives 1.495 and so mode
            // 1. The factor stays below 3 so that mode 3 cannot come up.
            chain.params.set (ids::clipMode, (float) (int) (2.99f * unit (rng)));
            chain.params.set (ids::bypassOn, unit (rng) < 0.1f ? 1.0f : 0.0f);

            // Counting covers processBlock alone. The parameter changes above and the copying done
            // by the harness may allocate freely.
            countingAllocations = true;
            chain.processBlock (block);
            countingAllocations = false;
        });

        EXPECT_EQ (allocationCount.load(), 0) << rate;
    }
}

namespace
{
// Takes the value in the parameter's own units and converts it to the 0 to 1 range the host
// interface expects. An unknown id records a failure and returns before the pointer is used.
void setPlain (TonvikAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A name that is not found gives index 1 and no failure, so the test still runs, on another IR.
int factoryIndexNamed (const char* name)
{
    for (const auto& ir : getFactoryIRs())
        if (ir.name == juce::String (name))
            return ir.index;
    return 1;
}

/** Every stage on, both cabs on, the blend in the middle and the room audible. */
void applyEveryStage (TonvikAudioProcessor& p)
{
    setPlain (p, "monoStereoMode", 0.0f);
    setPlain (p, "cab1Index", (float) factoryIndexNamed ("CORAL I"));
    setPlain (p, "cab1On", 1.0f);
    setPlain (p, "cab2On", 1.0f);
    setPlain (p, "cab1Delay", 0.3f);
    setPlain (p, "cab2Delay", 0.7f);
    setPlain (p, "cab1Vol", -2.0f);
    setPlain (p, "cab2Vol", -3.0f);
    setPlain (p, "cab2PhaseFlip", 1.0f);
    setPlain (p, "cabBlend", 0.5f);
    setPlain (p, "shortRoomMix", 0.3f);
    const char* bands[] = { "eq60", "eq125", "eq250", "eq500", "eq1k", "eq2k", "eq4k", "eq8k" };
    // Neighbouring bands get opposite signs, so no band is left at 0 dB.
    for (int i = 0; i < 8; ++i)
        setPlain (p, bands[i], (i % 2 == 0) ? 3.0f : -3.0f);
    setPlain (p, "cabEqHPF", 80.0f);
    setPlain (p, "cabEqLPF", 9000.0f);
    setPlain (p, "cabEqBypass", 0.0f);
    setPlain (p, "unmudOn", 1.0f);
    setPlain (p, "unmudThresh", -24.0f);
    setPlain (p, "push", 40.0f);
    setPlain (p, "size", 40.0f);
    setPlain (p, "clipMode", 1.0f);
}

/** Cab 2 plays a 3 s user IR, published through the libraries' own result path. */
void publishLongUserIR (TonvikAudioProcessor& p, double rate)
{
    const auto n = (int) (3.0 * rate);
    CabCore::UserIRBank::IR ir;
    ir.buffer.setSize (1, n);
    juce::Random random (7);
    // The decay ends at exp(-3), about 0.05 of its start, so the IR still carries signal at its
    // full length: 144000 samples at 48 kHz.
    for (int i = 0; i < n; ++i)
        ir.buffer.setSample (0, i, (float) ((random.nextDouble() * 2.0 - 1.0) * std::exp (-3.0 * i / (double) n)));
    ir.sampleRate = rate;
    ir.name = "long room";
    ir.path = "/irs/long-room.wav";

    UserCabLibraries::LoadResultPtr result (new UserCabLibraries::LoadResult());
    // The request comes first, because its generation number has to be in the result before that
    // is stored.
    result->generation = p.userCabs.beginRequest (1);
    result->ok = true;
    result->fromImport = true;
    // The path is copied here, before `ir` is moved from below.
    result->contents.paths.add (ir.path);
    // The single IR is selected, which is the user index cabsSettled waits for.
    result->contents.selected = 1;
    result->contents.irs.push_back (std::move (ir));
    p.userCabs.storeResult (1, std::move (result));
}

/** What the message thread does at its ticks. */
void serviceMessageThread (TonvikAudioProcessor& p)
{
    p.rtAsync.timerCallback();
    p.timerCallback();
}

// True once both slots of each engine have an engine installed with nothing pending, and cab 2
// plays the user IR. Without the last condition a cab still on its factory IR would count as
// ready.
bool cabsSettled (TonvikAudioProcessor& p)
{
    for (auto& engine : p.cabEngines)
        for (int cab = 1; cab <= 2; ++cab)
            if (! engine.getSlot (cab).hasInstalledEngine() || engine.getSlot (cab).hasPendingWork())
                return false;
    return p.cabEngines[0].getSlot (2).getUserIndex() == 1;
}

// The block sizes are used in turn and start over at the end of the list. None may exceed
// preparedBlock, which is also the size of the buffer they are copied into.
struct HostCase
{
    const char* name;
    int preparedBlock;
    std::vector<int> hostBlocks;
};
} // namespace

TEST (AudioPath, WholeProcessorMakesNoHeapCall)
{
#if ! TONVIK_COUNT_ALLOCATIONS
    GTEST_SKIP() << "the sanitizer owns the allocator";
#endif
    const double rate = 48000.0;
    const HostCase cases[] = { { "64", 64, { 64 } },
                               { "128", 128, { 128 } },
                               { "1024", 1024, { 1024 } },
                               { "varying", 1024, { 64, 1, 480, 1024, 7, 128, 333, 256 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TonvikAudioProcessor processor;
        applyEveryStage (processor);
        publishLongUserIR (processor, rate);
        processor.setPlayConfigDetails (2, 2, rate, c.preparedBlock);
        processor.prepareToPlay (rate, c.preparedBlock);
        // Ticks until the cabs are ready, 200 times at most, so a load that never finishes fails
        // the assertion below and does not hang the test.
        for (int i = 0; i < 200 && ! cabsSettled (processor); ++i)
            serviceMessageThread (processor);
        ASSERT_TRUE (cabsSettled (processor));

        const auto input = makeWhiteNoise ((int) (1.5 * rate), 0.3, 5);
        juce::AudioBuffer<float> block (2, c.preparedBlock);
        juce::MidiBuffer midi;
        const int irs[] = { factoryIndexNamed ("GARNET II"), factoryIndexNamed ("CORAL I") };
        int pos = 0, k = 0, blocksSinceService = 0, changes = 0, crossfadedBlocks = 0;
        allocationCount.store (0);

        while (pos < (int) input.size())
        {
            // The last block is cut to what is left of the input.
            const auto n = std::min (c.hostBlocks[(size_t) k++ % c.hostBlocks.size()], (int) input.size() - pos);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input.data() + pos, n);
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);

            // Read before processBlock, which may take the waiting work over and clear the sign of
            // it.
            const bool handOverWaits = processor.cabEngines[0].getSlot (1).hasPendingWork();
            countingAllocations = true;
            processor.processBlock (view, midi);
            countingAllocations = false;
            crossfadedBlocks += handOverWaits ? 1 : 0;
            pos += n;

            // An IR change every 0.25 s, built by the message thread as a host would tick it.
            if (pos >= (changes + 1) * (int) (0.25 * rate))
                setPlain (processor, "cab1Index", (float) irs[changes++ % 2]);
            // Ticks about every 16 ms of audio, 768 samples: each 12th block of 64, each 6th of
            // 128, and after each block of 1024. Blocks under 64 samples tick at once.
            if (++blocksSinceService * n >= (int) (0.016 * rate) || n < 64)
            {
                blocksSinceService = 0;
                serviceMessageThread (processor);
            }
        }

        // The input is six stretches of 0.25 s, so six changes are due; five leaves room for one.
        EXPECT_GE (changes, 5);
        // Without a block that met a waiting IR, a count of 0 would say nothing about the
        // hand-over.
        EXPECT_GT (crossfadedBlocks, 0);
        EXPECT_EQ (allocationCount.load(), 0);
        processor.releaseResources();
    }
}

// The zero counts of the other tests mean something only if the counter can rise, which is shown
// here.
TEST (AudioPath, AllocationCounterSeesAnAllocation)
{
#if ! TONVIK_COUNT_ALLOCATIONS
    GTEST_SKIP() << "the sanitizer owns the allocator";
#endif
    allocationCount.store (0);
    countingAllocations = true;
    // The buffer lives to the end of the test, so its release falls outside the counted stretch.
    auto block = std::make_unique<juce::AudioBuffer<float>> (2, 64);
    countingAllocations = false;
    EXPECT_GT (allocationCount.load(), 0);

    // The entry points FFTW and older code use, and releases, count as well.
    for (int entry = 0; entry < 3; ++entry)
    {
        allocationCount.store (0);
        countingAllocations = true;
        void* p = entry == 0 ? memalign (64, 256) : entry == 1 ? valloc (16) : pvalloc (16);
        heapSink = p;
        free (p);
        countingAllocations = false;
        // One allocation and one release. A higher count would mean that a replacement reaches a
        // second counted entry point.
        EXPECT_EQ (allocationCount.load(), 2) << entry;
    }
}
} // namespace
