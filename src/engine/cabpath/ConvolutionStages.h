#pragma once

#include "engine/cabpath/FftwRealTransform.h"
#include "engine/cabpath/SharedIRSpectra.h"
#include "engine/cabpath/TransformExchange.h"

#include <vector>

/** An engine's place in its channel, read by each of its stages. */
struct StageSharing
{
    TransformExchange* exchange = nullptr;
    int64_t pieceStart = 0;   // the channel's sample count at the start of the piece that runs now
    int64_t historyStart = 0; // where the input the stages hold starts: silence before it
    bool live = false;        // the pieces are the channel's input as it comes
};

/** One uniformly partitioned piece of an IR: partitions of `size` samples, transforms of
    twice that, the IR partitions' spectra and a frequency-domain delay line of the input
    spectra. Built off the audio thread; nothing in it allocates afterwards. */
class StageStorage
{
public:
    /** `taps` samples of IR, scaled in advance for the unscaled inverse transform. */
    void build (const float* ir, int taps, int partitionSize);

    /** Forgets the input: silence from here on. */
    void clear() noexcept;

    int getSize() const noexcept { return size; }
    int getNumPartitions() const noexcept { return numPartitions; }

    /** Transforms the engine's other stages of the channel made are taken rather than made again. */
    void shareThrough (const StageSharing* engineSharing) noexcept { sharing = engineSharing; }

protected:
    using Window = TransformExchange::Window;

    const float* irRe (int p) const noexcept { return irSpectra->data() + (size_t) p * 2 * (size_t) stride; }
    const float* irIm (int p) const noexcept { return irRe (p) + stride; }
    float* inputRe (int slot) noexcept { return inputSpectra.data() + (size_t) slot * 2 * (size_t) stride; }
    float* inputIm (int slot) noexcept { return inputRe (slot) + stride; }

    /** Transforms `window` (2 * size samples), which holds `held`, into input slot `slot`;
        takes the spectrum from another engine of the channel when one has made it. */
    void transformInto (const float* window, int slot, const Window& held) noexcept;

    /** What the window of the partition that started at `partitionStart` holds once filled up to
        `end` (channel sample counts), or a window nobody else can have when the stage does not
        take the channel's input as it comes. */
    Window windowOf (int64_t partitionStart, int64_t end) const noexcept;

    /** The channel's sample count at the start of the partition the piece at `position` is in. */
    int64_t partitionStartAt (int position) const noexcept { return sharing != nullptr ? sharing->pieceStart - position : 0; }

    /** acc += the `count` newest input spectra before `newestSlot` (inclusive of it when
        `from` is 0) times IR partitions from..from+count-1; with `overwrite`, acc = that sum. */
    void accumulate (float* accRe, float* accIm, int newestSlot, int from, int count, bool overwrite = false) noexcept;

    RealFft::Ptr fft;
    int size = 0, stride = 0, numPartitions = 0; // a split spectrum holds `stride` = `size` of each part
    tonvik::spectra::SharedSpectra irSpectra;
    FftwBuffer inputSpectra;
    FftwBuffer window, complexScratch, timeOut;
    int filled = 0; // input spectra written since the last clear, at most numPartitions
    const StageSharing* sharing = nullptr;
    std::vector<Window> heldWindows; // what each input slot holds
};

/** The head of the IR, with no latency: every call transforms the partly filled newest
    partition again, so its output is ready within the call. */
class ImmediateStage : public StageStorage
{
public:
    void build (const float* ir, int taps, int partitionSize);
    void clear() noexcept;

    /** `numSamples` from `position` (its place within the partition) up to at most the
        partition's end. Writes `out`, which may be `in`; returns where the stage keeps its
        copy of `in`, valid until its next call. */
    const float* process (const float* in, float* out, int numSamples, int position) noexcept;

    /** As process, for a stage nobody hears: the input only goes into the history (the
        transform of each completed partition); no multiply-adds, no inverse transform. The next
        process call gives what it would have given had every call been a process call. */
    void keepHistory (const float* in, int numSamples, int position) noexcept;

private:
    FftwBuffer older; // split sum of all but the newest partition's products
    FftwBuffer sum;
    int current = 0;
    bool olderStale = false; // `older` was not summed for the newest partitions
};

/** A later part of the IR that starts `2 * size` samples in: the transform of each completed
    input partition is worked off step by step over the next partition's calls, so no call
    carries all of it, and its output is played in the partition after that. Built
    `immediate`, it starts `size` samples in instead: the call that completes a partition
    does all of its work and the output plays in the next partition. */
class DelayedStage : public StageStorage
{
public:
    void build (const float* ir, int taps, int partitionSize, bool immediate = false);
    void clear() noexcept;

    /** As ImmediateStage::process, but adds to `out`. */
    void process (const float* in, float* out, int numSamples, int position) noexcept;

    /** As ImmediateStage::keepHistory. A job's transform is kept back to the end of its
        partition, so the delay line still holds what the job whose output would play needs. */
    void keepHistory (const float* in, int numSamples, int position) noexcept;

private:
    void runStepsUntil (int target) noexcept;
    void startJob (int position) noexcept;
    /** The completed partition becomes the older half of the window. */
    void moveWindowOn() noexcept;

    /** The transform (step 0) or the inverse (the last step); the steps between are the
        multiply-adds, one partition each, which runStepsUntil runs. */
    void runStep (int step) noexcept;

    FftwBuffer jobWindow, accumulator;
    Window jobHeld;
    int newest = 0;
    int jobStep = 0;
    int jobSteps = 0;
    int jobPartitions = 0;
    bool jobActive = false;
    bool immediate = false;
    bool outputStale = false; // `timeOut` lacks the output of the newest transformed job
};
