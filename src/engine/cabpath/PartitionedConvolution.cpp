#include "engine/cabpath/PartitionedConvolution.h"

#include "engine/cabpath/IRPreparation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
constexpr int smallestPartition = 64;
constexpr int largestPartition = 256;

// A silenced engine whose history depends on at most this many of the newest samples only
// records them; bringing it back transforms them in one call.
constexpr int longestReplay = 8192;

// Each later part runs on partitions this many times larger than the part before it.
constexpr int partitionGrowth = 8;

// Larger transforms would make the call that finishes one too long.
constexpr int largestTailPartition = 16384;

// A first later part up to this partition does all its work in the call that completes each
// of its partitions (a few microseconds), so it can start one partition into the IR rather
// than two, which halves the head before it.
constexpr int largestImmediatePartition = 1024;

/** `position` (never negative) within a partition or period, which are powers of two: a mask
    rather than a division in the block's path. */
inline int placeWithin (int position, int powerOfTwo) noexcept
{
    jassert (juce::isPowerOfTwo (powerOfTwo) && position >= 0);
    return position & (powerOfTwo - 1);
}

bool runsImmediately (int firstTail) noexcept
{
    return firstTail <= largestImmediatePartition;
}

/** Where the first later part, of partitions of `firstTail`, starts in the IR. */
int firstTailStart (int firstTail) noexcept
{
    return runsImmediately (firstTail) ? firstTail : 2 * firstTail;
}

/** Whole chunks of a constant size copy inline, without a call into the library. */
void copySamples (float* to, const float* from, int numSamples) noexcept
{
    constexpr int chunk = 16;
    int i = 0;
    for (; i + chunk <= numSamples; i += chunk)
        std::memcpy (to + i, from + i, chunk * sizeof (float));
    if (i < numSamples)
        std::memcpy (to + i, from + i, (size_t) (numSamples - i) * sizeof (float));
}

/** A stage's history is its delay line and the two partitions in its windows, and a later
    part's job lags one partition behind: once this many samples have gone through a stage,
    nothing of what came before is left in it. */
int settledAfter (const StageStorage& stage) noexcept
{
    return (stage.getNumPartitions() + 4) * stage.getSize();
}

int partitionsFor (int taps, int partition) noexcept
{
    return (taps + partition - 1) / partition;
}

/** A later part's transforms and copies per sample, in units of one partition's
    multiply-add per sample (measured with FFTW and the AVX2 multiply-add here). */
double transformCost (int partition) noexcept
{
    return 9.5 + 1.2 * std::log2 ((double) partition / 128.0);
}

/** Modelled cost per sample of an IR of `length` taps whose first later part has
    partitions of `firstTail`; the head's own transforms are the same for every layout. */
double layoutCost (int length, int partition, int firstTail) noexcept
{
    auto cost = (double) partitionsFor (juce::jmin (length, firstTailStart (firstTail)), partition);
    for (auto tail = firstTail, start = firstTailStart (firstTail); start < length;)
    {
        const auto next = juce::jmin (tail * partitionGrowth, largestTailPartition);
        const auto end = next > tail ? juce::jmin (length, 2 * next) : length;
        cost += transformCost (tail) + partitionsFor (end - start, tail);
        start = end;
        tail = next;
    }
    return cost;
}

/** The first later part's partition for the cheapest layout, or 0 to run the IR all as head. */
int firstTailFor (int length, int partition) noexcept
{
    auto best = 0;
    auto bestCost = (double) partitionsFor (length, partition);
    for (auto tail = 2 * partition; tail <= largestTailPartition && firstTailStart (tail) < length; tail *= 2)
        if (const auto cost = layoutCost (length, partition, tail); cost < bestCost)
        {
            best = tail;
            bestCost = cost;
        }
    return best;
}

} // namespace

int PartitionedConvolution::partitionSizeFor (int maximumBlockSize) noexcept
{
    return juce::jlimit (smallestPartition, largestPartition, juce::nextPowerOfTwo (juce::jmax (1, maximumBlockSize)));
}

bool PartitionedConvolution::irAtRate (const juce::AudioBuffer<float>& ir, double irSampleRate, double sampleRate,
                                       juce::AudioBuffer<float>& out)
{
    if (! (irSampleRate > 0.0 && sampleRate > 0.0))
    {
        out = ir;
        return true;
    }

    if (! resampleIR (ir, irSampleRate, sampleRate, out))
        return false;
    out.applyGain ((float) (irSampleRate / sampleRate));
    return true;
}

PartitionedConvolution::PartitionedConvolution (int partition)
    : partitionSize (juce::nextPowerOfTwo (juce::jmax (1, partition)))
{
}

PartitionedConvolution::~PartitionedConvolution()
{
    detach();
}

void PartitionedConvolution::attach (TransformExchange& exchange, int offset) noexcept
{
    detach();
    sharing.exchange = &exchange;
    phaseOffset = offset;
    restartPending = true;
}

void PartitionedConvolution::detach() noexcept
{
    if (sharing.exchange != nullptr)
        sharing.exchange->forget (&sharing);
    sharing.exchange = nullptr;
    sharing.live = false;
}

inline void PartitionedConvolution::followChannel (int numSamples, bool transforms) noexcept
{
    const auto now = sharing.exchange->now();
    if (restartPending)
    {
        position = (int) ((now + phaseOffset) % period);
        sharing.historyStart = now;
        sharing.live = true;
        restartPending = false;
    }
    else if (now != nextCall)
    {
        // It missed input: what it holds is not the channel's any more, until it is reset.
        sharing.live = false;
    }
    nextCall = now + numSamples;
    sharing.pieceStart = now;
    if (transforms && sharing.live)
        sharing.exchange->join();
}

void PartitionedConvolution::loadImpulseResponse (juce::AudioBuffer<float>&& ir, double irSampleRate)
{
    loadedIR = std::move (ir);
    loadedRate = irSampleRate;
}

void PartitionedConvolution::prepare (double sampleRate)
{
    jassert (sharing.exchange == nullptr); // its channel would still name the stages it replaces
    built = false;
    tails.clear();
    irSize = 0;
    period = partitionSize;
    position = 0;
    replayLength = 0;
    deferred = 0;
    recordWrite = 0;
    recordMask = 0;
    std::vector<float>().swap (recorded);

    if (loadedIR.getNumChannels() < 1 || loadedIR.getNumSamples() < 1)
        return;

    juce::AudioBuffer<float> ir;
    if (! irAtRate (loadedIR, loadedRate, sampleRate, ir))
        return;

    irSize = ir.getNumSamples();
    const auto* taps = ir.getReadPointer (0);

    // The head ends where the first later part starts.
    auto tailPartition = firstTailFor (irSize, partitionSize);
    if (tailPartition == 0)
    {
        head.build (taps, irSize, partitionSize);
        head.shareThrough (&sharing);
        prepareRecord();
        built = true;
        return;
    }

    const auto headEnd = juce::jmin (irSize, firstTailStart (tailPartition));
    head.build (taps, headEnd, partitionSize);
    head.shareThrough (&sharing);
    for (auto start = headEnd; start < irSize;)
    {
        const auto next = juce::jmin (tailPartition * partitionGrowth, largestTailPartition);
        const auto end = next > tailPartition ? juce::jmin (irSize, 2 * next) : irSize;
        const auto immediate = tails.empty() && runsImmediately (tailPartition);
        tails.emplace_back();
        tails.back().build (taps + start, end - start, tailPartition, immediate);
        tails.back().shareThrough (&sharing);
        period = tailPartition;
        start = end;
        tailPartition = next;
    }

    prepareRecord();
    built = true;
}

void PartitionedConvolution::prepareRecord()
{
    auto longest = settledAfter (head);
    for (const auto& tail : tails)
        longest = std::max (longest, settledAfter (tail));

    if (longest > longestReplay)
        return;

    replayLength = longest;
    recorded.assign ((size_t) juce::nextPowerOfTwo (longest), 0.0f);
    recordMask = (int) recorded.size() - 1;
}

int PartitionedConvolution::getTailPeriod() const noexcept
{
    return tails.empty() ? 0 : period;
}

void PartitionedConvolution::reset() noexcept
{
    if (! built)
        return;
    // The place moves on as if the recorded input had been taken.
    position = (int) ((position + deferred % period) % period);
    deferred = 0;
    head.clear();
    for (auto& tail : tails)
        tail.clear();
    sharing.live = false;
    restartPending = sharing.exchange != nullptr;
}

void PartitionedConvolution::advance (int numSamples)
{
    std::vector<float> silence ((size_t) partitionSize, 0.0f);
    for (int done = 0; done < numSamples; done += partitionSize)
    {
        std::fill (silence.begin(), silence.end(), 0.0f);
        float* channels[] = { silence.data() };
        process (juce::dsp::AudioBlock<float> (channels, 1, (size_t) juce::jmin (partitionSize, numSamples - done)));
    }
}

void PartitionedConvolution::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (block.getNumChannels() < 1)
        return;

    auto* samples = block.getChannelPointer (0);
    const auto numSamples = (int) block.getNumSamples();
    if (! built)
    {
        std::fill (samples, samples + numSamples, 0.0f);
        return;
    }

    catchUp();
    if (sharing.exchange != nullptr)
        followChannel (numSamples, true);
    for (int done = 0; done < numSamples;)
    {
        const auto n = juce::jmin (numSamples - done, partitionSize - placeWithin (position, partitionSize));
        processPiece (samples + done, n);
        done += n;
    }
}

void PartitionedConvolution::keepHistory (const float* input, int numSamples) noexcept
{
    if (! built || numSamples <= 0)
        return;

    if (sharing.exchange != nullptr)
        followChannel (numSamples, replayLength == 0);
    if (replayLength > 0)
        record (input, numSamples);
    else
        takeIntoHistory (input, numSamples);
}

inline void PartitionedConvolution::record (const float* input, int numSamples) noexcept
{
    deferred += numSamples;
    const auto capacity = recordMask + 1;
    if (numSamples > capacity)
    {
        input += numSamples - capacity;
        numSamples = capacity;
    }

    const auto first = std::min (numSamples, capacity - recordWrite);
    copySamples (recorded.data() + recordWrite, input, first);
    if (first < numSamples)
        copySamples (recorded.data(), input + first, numSamples - first);
    recordWrite = (recordWrite + numSamples) & recordMask;
}

void PartitionedConvolution::catchUp() noexcept
{
    if (deferred == 0)
        return;

    // What lies before the last replayLength samples has left every stage by their end: the
    // place moves over it, and each stage takes as much of the rest as its history depends on.
    const auto replay = (int) std::min<int64_t> (deferred, replayLength);
    const auto start = (int) ((position + (deferred - replay) % period) % period);
    const auto firstRecorded = (recordWrite - replay) & recordMask;
    // Windows made from the record are not offered: a stage that skips what has left it holds
    // less than the channel's input while it catches up.
    const auto wasLive = std::exchange (sharing.live, false);
    replayInto (head, start, firstRecorded, replay);
    for (auto& tail : tails)
        replayInto (tail, start, firstRecorded, replay);
    sharing.live = wasLive;

    position = (start + replay) % period;
    deferred = 0;
}

template <typename Stage>
void PartitionedConvolution::replayInto (Stage& stage, int start, int firstRecorded, int replay) noexcept
{
    const auto size = stage.getSize();
    for (int done = std::max (0, replay - settledAfter (stage)); done < replay;)
    {
        const auto place = (start + done) % size;
        const auto index = (firstRecorded + done) & recordMask;
        const auto n = std::min ({ replay - done, size - place, recordMask + 1 - index });
        stage.keepHistory (recorded.data() + index, n, place);
        done += n;
    }
}

void PartitionedConvolution::takeIntoHistory (const float* input, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const auto n = juce::jmin (numSamples - done, partitionSize - placeWithin (position, partitionSize));
        head.keepHistory (input + done, n, placeWithin (position, partitionSize));
        for (auto& tail : tails)
            tail.keepHistory (input + done, n, placeWithin (position, tail.getSize()));
        position = placeWithin (position + n, period);
        sharing.pieceStart += n;
        done += n;
    }
}

void PartitionedConvolution::processPiece (float* samples, int numSamples) noexcept
{
    // The head keeps the piece's input before it writes its output over it.
    const auto* input = head.process (samples, samples, numSamples, placeWithin (position, partitionSize));
    for (auto& tail : tails)
        tail.process (input, samples, numSamples, placeWithin (position, tail.getSize()));
    position = placeWithin (position + numSamples, period);
    sharing.pieceStart += numSamples;
}
