/*
 * Convolves a signal with a section of an IR by partitioned overlap-save: the newest two
 * partitions of input are transformed, past input spectra are multiplied by the IR's partition
 * spectra, and the second half of the inverse transform is the output. StageStorage holds the
 * windows and spectra for both stages. ImmediateStage answers within the call by transforming the
 * unfinished partition again; DelayedStage waits for a complete partition and, unless it runs
 * immediately, spreads the work over the next one. No call may cross a partition's end.
 * keepHistory can replace process in any call, because stale flags make process rebuild what was
 * skipped.
 */
#include "engine/cabpath/ConvolutionStages.h"

#include "engine/cabpath/SplitSpectra.h"

#include <algorithm>
#include <cstring>

namespace cabSpectra = tonvik::spectra;

//==============================================================================
void StageStorage::build (const float* ir, int taps, int partitionSize)
{
    size = partitionSize;
    stride = size;
    // Rounds up: 1000 taps in partitions of 256 give (1000 + 255) / 256 = 4, the last holding 232
    // taps. Zero taps still give one partition, with a spectrum of zeros.
    numPartitions = std::max (1, (taps + size - 1) / size);
    fft = RealFft::ofSize (2 * size);

    window = FftwBuffer ((size_t) 2 * (size_t) size);
    timeOut = FftwBuffer ((size_t) 2 * (size_t) size);
    complexScratch = FftwBuffer ((size_t) 2 * (size_t) size + 2);
    inputSpectra = FftwBuffer ((size_t) numPartitions * 2 * (size_t) stride);
    heldWindows.assign ((size_t) numPartitions, Window {});

    // The forward transform doubles each spectrum and the inverse scales by the transform
    // size, 2 * size: the IR spectra carry the 1 / (8 * size) that undoes both.
    const auto scale = 1.0f / (float) (8 * size);
    irSpectra = cabSpectra::sharedIRSpectra (ir, taps, size, inputSpectra.size(), [&] (FftwBuffer& spectra) {
        for (int p = 0; p < numPartitions; ++p)
        {
            // The taps fill only the first half. With the second half zero, the circular wrap
            // falls into the first half of each result, which is never played.
            window.clear();
            const auto count = std::min (size, taps - p * size);
            for (int i = 0; i < count; ++i)
                window.data()[i] = ir[p * size + i] * scale;
            auto* re = spectra.data() + (size_t) p * 2 * (size_t) stride;
            fft->forward (window.data(), re, re + stride, complexScratch.data());
        }
    });

    clear();
}

// The input spectra can stay: with `filled` at 0 no sum reaches a slot before it has been written
// again.
void StageStorage::clear() noexcept
{
    window.clear();
    timeOut.clear();
    filled = 0;
}

// Names the samples a transform covers, on the clock the engines share. With size 128, a partition
// starting at 256, end 300 and a history starting at 200, it gives { 128, 300, 200 }: what lies
// before 200 is silence.
TransformExchange::Window StageStorage::windowOf (int64_t partitionStart, int64_t end) const noexcept
{
    if (sharing == nullptr || ! sharing->live)
        return {};
    const auto start = partitionStart - size;
    return { start, end, std::max (start, sharing->historyStart) };
}

// Fills a slot with the window's spectrum, copied from another engine if the exchange has it,
// otherwise transformed here and offered. The slot's record changes with its spectrum, so the
// pointer given to the exchange describes what the slot holds now.
void StageStorage::transformInto (const float* samples, int slot, const Window& held) noexcept
{
    auto* exchange = sharing != nullptr && sharing->exchange != nullptr && sharing->exchange->isShared() ? sharing->exchange
                                                                                                        : nullptr;
    auto& record = heldWindows[(size_t) slot];
    auto* re = inputRe (slot);
    if (exchange != nullptr)
    {
        if (const auto* spectrum = exchange->find (size, held); spectrum != nullptr && spectrum != re)
        {
            record = held;
            std::memcpy (re, spectrum, (size_t) 2 * (size_t) stride * sizeof (float));
            exchange->noteShared();
            return;
        }
    }

    record = held;
    fft->forward (samples, re, inputIm (slot), complexScratch.data());
    if (exchange != nullptr)
        exchange->offer (size, held, sharing, &record, re);
}

void StageStorage::accumulate (float* accRe, float* accIm, int newestSlot, int from, int count, bool overwrite) noexcept
{
    // An empty sum must still replace the old contents. The fill covers both halves in one run, so
    // accIm has to be accRe + stride.
    if (overwrite && count <= 0)
    {
        std::fill (accRe, accRe + 2 * (size_t) stride, 0.0f);
        return;
    }

    // j < numPartitions: one wrap at most (no division in the block's path).
    const auto slotOf = [this, newestSlot] (int j) { const auto slot = newestSlot - j; return slot < 0 ? slot + numPartitions : slot; };
    auto j = from;
    // With 4 partitions, newestSlot 1, from 1 and count 3, the pair j = 1, 2 reads slots 0 and 3,
    // and j = 3 is left for the single product with slot 2.
    for (; j + 1 < from + count; j += 2)
    {
        const auto a = slotOf (j), b = slotOf (j + 1);
        cabSpectra::multiplyAddTwice (accRe, accIm, inputRe (a), inputIm (a), irRe (j), irIm (j),
                                      inputRe (b), inputIm (b), irRe (j + 1), irIm (j + 1), stride, overwrite);
        overwrite = false;
    }
    if (j < from + count)
        cabSpectra::multiplyAdd (accRe, accIm, inputRe (slotOf (j)), inputIm (slotOf (j)), irRe (j), irIm (j), stride, overwrite);
}

//==============================================================================
void ImmediateStage::build (const float* ir, int taps, int partitionSize)
{
    StageStorage::build (ir, taps, partitionSize);
    older = FftwBuffer ((size_t) 2 * (size_t) stride);
    sum = FftwBuffer ((size_t) 2 * (size_t) stride);
    current = 0;
}

// `current` may stay where it is: the ring can start at any slot once `filled` is 0.
void ImmediateStage::clear() noexcept
{
    StageStorage::clear();
    older.clear();
    olderStale = false;
}

void ImmediateStage::keepHistory (const float* in, int numSamples, int position) noexcept
{
    auto* w = window.data();
    std::memcpy (w + size + position, in, (size_t) numSamples * sizeof (float));
    if (position + numSamples < size)
        return;

    const auto partitionStart = partitionStartAt (position);
    transformInto (w, current, windowOf (partitionStart, partitionStart + size));
    std::memcpy (w, w + size, (size_t) size * sizeof (float));
    std::memset (w + size, 0, (size_t) size * sizeof (float));
    // One less than the ring's length, because the slot `current` moves to is about to be
    // overwritten and belongs to IR partition 0.
    filled = std::min (filled + 1, numPartitions - 1);
    current = current + 1 < numPartitions ? current + 1 : 0;
    olderStale = true;
}

// Writes `out` and returns this stage's own copy of the input, still readable if `out` has
// overwritten `in`. A completed partition has moved to the window's first half, hence the two
// return values.
const float* ImmediateStage::process (const float* in, float* out, int numSamples, int position) noexcept
{
    if (olderStale)
    {
        accumulate (older.data(), older.data() + stride, current, 1, filled, true);
        olderStale = false;
    }

    auto* w = window.data();
    std::memcpy (w + size + position, in, (size_t) numSamples * sizeof (float));

    const auto partitionStart = partitionStartAt (position);
    transformInto (w, current, windowOf (partitionStart, partitionStart + position + numSamples));
    auto* olderRe = older.data();
    auto* olderIm = olderRe + stride;
    // The older partitions' sum is needed again by the partition's later calls; the call
    // that completes the partition adds the newest one to it in place, as it is summed
    // afresh below.
    const auto completesPartition = position + numSamples >= size;
    auto* sumRe = completesPartition ? olderRe : sum.data();
    auto* sumIm = sumRe + stride;
    if (! completesPartition)
        std::memcpy (sumRe, olderRe, (size_t) 2 * (size_t) stride * sizeof (float));
    cabSpectra::multiplyAdd (sumRe, sumIm, inputRe (current), inputIm (current), irRe (0), irIm (0), stride);
    fft->inverse (sumRe, sumIm, timeOut.data(), complexScratch.data());
    std::memcpy (out, timeOut.data() + size + position, (size_t) numSamples * sizeof (float));

    if (! completesPartition)
        return w + size + position;

    // The partition is complete: it moves into the delay line, and the products of every
    // partition but the next one are summed once for all the next partition's calls.
    std::memcpy (w, w + size, (size_t) size * sizeof (float));
    // Zeros after the newest sample make a partial window's spectrum depend only on the samples
    // its Window names, as sharing requires.
    std::memset (w + size, 0, (size_t) size * sizeof (float));
    filled = std::min (filled + 1, numPartitions - 1);
    current = current + 1 < numPartitions ? current + 1 : 0;
    accumulate (olderRe, olderIm, current, 1, filled, true);
    return w + position;
}

//==============================================================================
void DelayedStage::build (const float* ir, int taps, int partitionSize, bool runsImmediately)
{
    StageStorage::build (ir, taps, partitionSize);
    immediate = runsImmediately;
    // An immediate job transforms the window itself before it moves on.
    jobWindow = immediate ? FftwBuffer() : FftwBuffer ((size_t) 2 * (size_t) size);
    accumulator = FftwBuffer ((size_t) 2 * (size_t) stride);
    // One forward transform, one product per partition, one inverse transform.
    jobSteps = numPartitions + 2;
    newest = numPartitions - 1;
    jobStep = 0;
    jobActive = false;
}

void DelayedStage::clear() noexcept
{
    StageStorage::clear();
    accumulator.clear();
    jobActive = false;
    jobStep = 0;
    outputStale = false;
}

// A job that is not immediate runs during later calls, so it takes a copy of the window, which new
// input would otherwise change, and fixes its Window now, while `position` still refers to the
// finished partition.
void DelayedStage::startJob (int position) noexcept
{
    const auto partitionStart = partitionStartAt (position);
    jobHeld = windowOf (partitionStart, partitionStart + size);
    if (! immediate)
    {
        std::memcpy (jobWindow.data(), window.data(), (size_t) 2 * (size_t) size * sizeof (float));
        moveWindowOn();
    }
    jobActive = true;
    jobStep = 0;
}

void DelayedStage::moveWindowOn() noexcept
{
    auto* w = window.data();
    std::memcpy (w, w + size, (size_t) size * sizeof (float));
    std::memset (w + size, 0, (size_t) size * sizeof (float));
}

void DelayedStage::keepHistory (const float* in, int numSamples, int position) noexcept
{
    std::memcpy (window.data() + size + position, in, (size_t) numSamples * sizeof (float));
    if (position + numSamples < size)
        return;

    // The job of the partition that ends here would play next: only its transform is made.
    if (jobActive)
    {
        // A job past step 0 already has its spectrum in the ring. One still at step 0 must make
        // it, or the history would lack a partition.
        if (jobStep == 0)
            runStep (0);
        jobActive = false;
        outputStale = true;
    }

    startJob (position);
    if (immediate)
    {
        runStep (0);
        moveWindowOn();
        jobActive = false;
        outputStale = true;
    }
}

// Adds to `out`, and reads `in` only after that, so the two must not overlap. The first tap sounds
// `size` samples after its input if immediate, otherwise 2 * size.
void DelayedStage::process (const float* in, float* out, int numSamples, int position) noexcept
{
    // The accumulator is free here: keepHistory leaves any pending job at step 0, before its first
    // product.
    if (outputStale)
    {
        // Heard again: the output that plays now, from the newest transformed job's inputs.
        accumulate (accumulator.data(), accumulator.data() + stride, newest, 0, filled, true);
        fft->inverse (accumulator.data(), accumulator.data() + stride, timeOut.data(), complexScratch.data());
        outputStale = false;
    }

    const auto* played = timeOut.data() + size + position;
    for (int i = 0; i < numSamples; ++i)
        out[i] += played[i];

    auto* w = window.data();
    std::memcpy (w + size + position, in, (size_t) numSamples * sizeof (float));

    // With 6 partitions (8 steps) and size 1024, reaching sample 512 gives a target of 4: the
    // transform and three products. Before the partition's end the target stays below jobSteps, so
    // the inverse cannot overwrite timeOut while it is playing.
    if (position + numSamples < size)
    {
        // The job may only finish at the partition's end, where its output is due.
        if (jobActive)
            runStepsUntil ((int) ((long long) jobSteps * (position + numSamples) / size));
        return;
    }

    // Finishes the previous partition's job, after its predecessor's last samples were played,
    // before startJob reuses the job's state.
    if (jobActive)
        runStepsUntil (jobSteps);

    startJob (position);
    if (immediate)
    {
        runStepsUntil (jobSteps);
        moveWindowOn();
    }
}

void DelayedStage::runStepsUntil (int target) noexcept
{
    while (jobStep < target)
    {
        // Consecutive multiply-add steps run as one pass, which takes partitions in pairs.
        if (jobStep >= 1 && jobStep <= numPartitions)
        {
            const auto last = std::min (target - 1, numPartitions);
            // Step s multiplies partition s - 1. Steps beyond jobPartitions count as done without
            // work, as those slots hold no input yet.
            const auto from = jobStep - 1, to = std::min (last, jobPartitions);
            // The job's first products overwrite what the last job left.
            if (to > from)
                accumulate (accumulator.data(), accumulator.data() + stride, newest, from, to - from, from == 0);
            jobStep = last + 1;
            continue;
        }
        runStep (jobStep++);
    }

    if (jobStep >= jobSteps)
        jobActive = false;
}

void DelayedStage::runStep (int step) noexcept
{
    auto* accRe = accumulator.data();
    auto* accIm = accRe + stride;

    if (step == 0)
    {
        newest = newest + 1 < numPartitions ? newest + 1 : 0;
        transformInto (immediate ? window.data() : jobWindow.data(), newest, jobHeld);
        // Unlike in ImmediateStage, the newest slot counts too, since these sums start at
        // partition 0.
        filled = std::min (filled + 1, numPartitions);
        jobPartitions = filled;
    }
    else
    {
        fft->inverse (accRe, accIm, timeOut.data(), complexScratch.data());
    }
}
