/*
 * Times audio blocks through either a whole processor or a set of bare convolvers, and turns the
 * times into result rows. Both runners do their setup in the constructor, send their input through
 * block by block in each runPass, and add up block times and allocation counts until finish stores
 * and reports one row for all passes so far. Cache sweeps, waits for the audio rate and
 * message-thread service happen between blocks, outside the measured span.
 */
#include "ProcessorRunner.h"

#include "AllocationCounter.h"
#include "BenchSettings.h"

#include "FrameworkConvolver.h"

#include "engine/cabpath/ConvolverSlot.h"
#include "engine/cabpath/IRPreparation.h"

#include <sys/mman.h>

#include <algorithm>
#include <thread>

namespace tonvik::bench
{
namespace
{
/** Reads one byte of every cache line of `bytes` (a buffer of its own per size). Read, not
    written: the block that follows should not pay for writing dirty lines back. On 4 KB
    pages, so that the sweep also takes TLB entries, as other work does. */
template <size_t bytes>
void sweep() noexcept
{
    // Initialised on the first call only, so later sweeps of this size reuse the same mapping and
    // pay no page faults for setting it up.
    static const unsigned char* const lines = []
    {
        auto* memory = static_cast<unsigned char*> (mmap (nullptr, bytes, PROT_READ | PROT_WRITE,
                                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        // Has to come before the fill: the first write to a page is what allocates it, and by then
        // the kernel must know not to use huge pages.
        madvise (memory, bytes, MADV_NOHUGEPAGE);
        // Untouched anonymous pages would all read from one shared zero page, so the sweep would
        // hardly displace anything. Writing gives every page memory of its own.
        std::fill (memory, memory + bytes, (unsigned char) 1);
        return memory;
    }();
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; i += 64)
        sum += lines[i];
    // Uses the sum, so the compiler cannot drop the reads. Every byte is 1, so 64 MB gives
    // 1048576, one for each 64-byte step.
    benchmark::DoNotOptimize (sum);
}
} // namespace

void evictCaches() noexcept
{
    // Twice the 32 MB of a large desktop or server L3.
    sweep<(size_t) 64 << 20>();
}

void evictCoreCaches() noexcept
{
    // 32768 reads against the 1048576 of evictCaches, so it also takes far less time per block.
    sweep<(size_t) 2 << 20>();
}

void waitUntilDue (std::chrono::steady_clock::time_point start, int index, int blockSize)
{
    // Deadlines count from the start of the pass, so one late block does not push back the rest,
    // and a deadline already past returns at once. Block 3 of 128 samples is due at 8000
    // microseconds. The product starts with a double, so index * blockSize cannot overflow an int.
    std::this_thread::sleep_until (start + std::chrono::microseconds ((long long) (1.0e6 * index * blockSize / 48000.0)));
}

namespace
{
// For ConvolverRunner; ProcessorRunner takes the length from its scenario's field of the same
// name.
constexpr double secondsPerPass = 4.0;

/** What the message thread does at its ticks. */
void serviceMessageThread (TonvikAudioProcessor& p)
{
    // The callbacks are called directly, so service comes at fixed sample positions on the calling
    // thread and not whenever a timer fires.
    p.rtAsync.timerCallback();
    p.timerCallback();
}

void reportRow (benchmark::State& state, const RowResult& row, const BlockTimes& times)
{
    state.counters["cpu_ms_per_s"] = row.cpuMsPerSecond;
    state.counters["p50_us"] = times.percentile (0.50);
    state.counters["p99_us"] = times.percentile (0.99);
    state.counters["max_us"] = times.max();
    state.counters["p99_pct_of_period"] = row.p99PercentOfPeriod;
    state.counters["max_pct_of_period"] = row.maxPercentOfPeriod;
    state.counters["audio_allocs"] = row.audioAllocations;
}

RowResult rowFrom (const BlockTimes& times, uint64_t allocations)
{
    // Each block against its own real-time period, so mixed block sizes are judged fairly.
    RowResult row;
    row.cpuMsPerSecond = times.msPerSecondOfAudio();
    row.p99PercentOfPeriod = times.percentileOfPeriod (0.99);
    row.maxPercentOfPeriod = times.maxOfPeriod();
    row.audioAllocations = (double) allocations;
    return row;
}
} // namespace

//==============================================================================
ProcessorRunner::ProcessorRunner (Scenario scenarioToRun) : scenario (std::move (scenarioToRun))
{
    // Both hooks are optional, and calling an empty std::function would throw. extraSetup comes
    // second, so it can override the settings.
    if (scenario.settings)
        scenario.settings (processor);
    if (scenario.extraSetup)
        scenario.extraSetup (processor);

    processor.setPlayConfigDetails (2, 2, scenario.sampleRate, scenario.preparedBlock);
    processor.prepareToPlay (scenario.sampleRate, scenario.preparedBlock);
    // Lets work that waits for message-thread ticks finish before isSetUp looks at the processor
    // and before the first timed block.
    for (int i = 0; i < 20; ++i)
        serviceMessageThread (processor);
    // A scenario without a check counts as ready.
    ready = ! scenario.isSetUp || scenario.isSetUp (processor);

    input = makeGuitarLikeInput (scenario.sampleRate, scenario.secondsPerPass);
    // Host blocks may exceed the prepared size, but a block longer than this buffer would make
    // copyFrom in runPass write past its end.
    block.setSize (2, juce::jmax (scenario.preparedBlock, 4096));
    if (scenario.paced)
        evictCaches();
}

ProcessorRunner::~ProcessorRunner()
{
    // Pairs with prepareToPlay in the constructor, while the processor is still whole.
    processor.releaseResources();
}

void ProcessorRunner::runPass()
{
    const int cab1A = factoryIndexOf ("CORAL I"), cab1B = factoryIndexOf ("GARNET II");
    // 768 samples at 48 kHz, which is every sixth block of 128.
    const int serviceEvery = (int) (scenario.sampleRate * 0.016);
    // With irChangeSeconds at 0 this is 0, which the loop takes as no changes.
    const int irChangeEvery = (int) (scenario.sampleRate * scenario.irChangeSeconds);
    int pos = 0, blockIndex = 0, samplesSinceService = 0, samplesSinceIrChange = 0;
    juce::MidiBuffer midi;
    const auto allocationsBefore = allocationsCounted();

    while (pos < input.getNumSamples())
    {
        // The sizes repeat in turn, so hostBlocks must not be empty. The last block is cut to what
        // remains, so the whole input is played.
        const auto n = juce::jmin (scenario.hostBlocks[(size_t) blockIndex++ % scenario.hostBlocks.size()],
                                   input.getNumSamples() - pos);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, pos, n);
        // Refers to the channels of block without copying, and gives processBlock a buffer of
        // exactly n samples.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
        if (scenario.paced)
        {
            if (scenario.coreCachesOnly)
                evictCoreCaches();
            else
                evictCaches();
        }

        const auto start = std::chrono::steady_clock::now();
        {
            // The scope closes before times.add, so only processBlock runs inside it, not the
            // runner's own bookkeeping.
            AllocationScope countAllocations;
            processor.processBlock (view, midi);
        }
        // The second argument is the block's real-time period in microseconds: 128 samples at 48
        // kHz give about 2666.7.
        times.add (std::chrono::steady_clock::now() - start, 1.0e6 * n / scenario.sampleRate);
        benchmark::DoNotOptimize (view.getReadPointer (0)[0]);

        pos += n;
        samplesSinceService += n;
        samplesSinceIrChange += n;
        if (irChangeEvery > 0 && samplesSinceIrChange >= irChangeEvery)
        {
            samplesSinceIrChange = 0;
            // irToggle is a member, so the alternation carries on across passes. It is 1 at the
            // first change, which selects cab1B.
            setPlain (processor, "cab1Index", (float) ((++irToggle % 2) ? cab1B : cab1A));
        }
        if (samplesSinceService >= serviceEvery)
        {
            samplesSinceService = 0;
            serviceMessageThread (processor);
        }
    }

    // Adds only what was counted during this pass, since the counter is shared and may already
    // hold counts from earlier runs.
    allocations += allocationsCounted() - allocationsBefore;
    times.endPass (input.getNumSamples() / scenario.sampleRate);
}

RowResult ProcessorRunner::finish (benchmark::State& state)
{
    const auto row = rowFrom (times, allocations);
    // Running the same name again replaces its earlier row.
    results()[scenario.name] = row;
    reportRow (state, row, times);
    return row;
}

//==============================================================================
struct ConvolverRunner::Slots
{
    // Declared first, so it is destroyed last and outlives the convolvers built on it.
    juce::dsp::ConvolutionMessageQueue queue;
    std::vector<std::unique_ptr<ConvolverSlot>> slots;
    std::vector<std::unique_ptr<FrameworkConvolver>> references;

    void process (size_t s, juce::AudioBuffer<float>& block)
    {
        // The constructor fills only one of the two vectors. Without references, every index falls
        // through to the slots.
        if (s < references.size())
        {
            references[s]->process (block.getWritePointer (0), block.getNumSamples());
            return;
        }
        juce::dsp::AudioBlock<float> audio (block);
        slots[s]->process (juce::dsp::ProcessContextReplacing<float> (audio));
    }

    // One vector is empty, so the larger size is the number of convolvers in use.
    size_t size() const noexcept { return juce::jmax (slots.size(), references.size()); }
};

ConvolverRunner::ConvolverRunner (const std::vector<int>& factoryIndexes, int blockSizeToUse, bool framework, bool pacedBlocks)
    : slots (std::make_unique<Slots>()), blockSize (blockSizeToUse), paced (pacedBlocks)
{
    const double sampleRate = 48000.0;
    for (auto index : factoryIndexes)
    {
        if (framework)
        {
            // Factory indexes count from 1, the list from 0.
            const auto& entry = getFactoryIRs()[(size_t) index - 1];
            juce::AudioBuffer<float> ir;
            double irRate = 0.0;
            // An IR that cannot be decoded or normalised adds no convolver.
            if (decodeEmbeddedWav (entry.data, entry.size, ir, irRate) && normaliseIR (ir, irRate))
                slots->references.push_back (std::make_unique<FrameworkConvolver> (slots->queue, std::move (ir), irRate,
                                                                                   sampleRate, blockSize));
            continue;
        }

        slots->slots.push_back (std::make_unique<ConvolverSlot>());
        auto& slot = *slots->slots.back();
        // The phases the processor gives cab 1 of its first and second channel.
        slot.setTailPhase (2 * (int) (slots->slots.size() - 1));
        slot.prepare ({ sampleRate, (juce::uint32) blockSize, 1 });
        slot.requestFactoryIR (index);
        slot.loadInitialIRs (index);
    }

    // A paced block costs a 64 MB sweep, so these runs ask for much less audio.
    input = makeGuitarLikeInput (sampleRate, paced ? 0.5 : secondsPerPass);
    block.setSize (1, blockSize);
}

ConvolverRunner::~ConvolverRunner() = default;

void ConvolverRunner::runPass()
{
    const double sampleRate = 48000.0;
    const auto allocationsBefore = allocationsCounted();
    const auto passStart = std::chrono::steady_clock::now();

    // Only whole blocks are processed; a shorter rest at the end of the input is left out.
    for (int pos = 0, index = 0; pos + blockSize <= input.getNumSamples(); pos += blockSize, ++index)
    {
        if (paced)
            evictCaches();
        // Waits before the clock is read, so the sleep is not part of the block's time.
        if (audioRate)
            waitUntilDue (passStart, index, blockSize);

        const auto start = std::chrono::steady_clock::now();
        {
            AllocationScope countAllocations;
            for (size_t s = 0; s < slots->size(); ++s)
            {
                // Each convolver overwrites the one shared mono block, so the input is copied
                // again for each. These copies are part of the measured time.
                block.copyFrom (0, 0, input, (int) s % 2, pos, blockSize);
                slots->process (s, block);
            }
        }
        times.add (std::chrono::steady_clock::now() - start, 1.0e6 * blockSize / sampleRate);
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
    }

    allocations += allocationsCounted() - allocationsBefore;
    times.endPass (input.getNumSamples() / sampleRate);
}

RowResult ConvolverRunner::finish (benchmark::State& state, const std::string& name)
{
    const auto row = rowFrom (times, allocations);
    results()[name] = row;
    reportRow (state, row, times);
    return row;
}
} // namespace tonvik::bench
