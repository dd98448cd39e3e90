#pragma once

#include "engine/cabpath/ConvolutionStages.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstdint>
#include <vector>

/** A zero-latency convolution engine whose cost follows its IR and a fixed partition size,
    never the host's prepared maximum block size, and which allocates nothing while it runs.

    The head of the IR is convolved within each call (transforms of twice the partition);
    later parts run on larger partitions (the first chosen per IR length by a cost model,
    then eightfold at each step up to a limit). A small first part starts one partition
    into the IR and does its work in the call that completes each partition; larger parts
    start twice their partition in and spread their work over the calls of a partition.
    Any block is fed in pieces that end on partition boundaries. */
class PartitionedConvolution
{
public:
    /** Partition size for a host that sends at most `maximumBlockSize` samples a block. */
    static int partitionSizeFor (int maximumBlockSize) noexcept;

    /** Off the audio thread: `ir` as an engine at `sampleRate` plays it, resampled and scaled by
        the ratio of the rates as the framework's engine does; false when it cannot be resampled. */
    static bool irAtRate (const juce::AudioBuffer<float>& ir, double irSampleRate, double sampleRate,
                          juce::AudioBuffer<float>& out);

    explicit PartitionedConvolution (int partitionSize);
    ~PartitionedConvolution();

    /** Mono IR, used as it is: no trimming, no normalisation. */
    void loadImpulseResponse (juce::AudioBuffer<float>&& ir, double irSampleRate);

    /** Off the audio thread, before attach: plays the loaded IR through the band limit at
        `sampleRate` (resampleIR, at its own rate too; scaled by the ratio of the rates, as the
        framework's engine does) and builds every stage. */
    void prepare (double sampleRate);

    /** Forgets the convolution history; keeps the place within the partitions. Allocates
        nothing: safe on the audio thread. */
    void reset() noexcept;

    /** Off the audio thread, right after a reset: runs `numSamples` of silence through the
        engine, which moves the calls in which the later parts finish their work. */
    void advance (int numSamples);

    /** Convolves the one-channel block in place; any length. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** For an engine nobody hears: takes `numSamples` of input into the history and gives no
        output, so that the next process call gives exactly what it would have given had this
        been a process call. While the input that the history depends on fits the engine's
        record, it is only recorded, and the next process call transforms what it needs of it. */
    void keepHistory (const float* input, int numSamples) noexcept;

    /** Samples the next process call would take from the record into the history; 0 when the
        history is up to date. */
    int getDeferredSamples() const noexcept { return (int) std::min<int64_t> (deferred, replayLength); }

    /** Audio thread (or with it stopped), on an engine that holds only silence (as built, reset,
        or fed silence since): the engine joins the channel whose engines `exchange` serves, and
        they take each other's input spectra where their stages match. From its next call on, and
        after every reset, its place follows the channel's sample count moved by `offset`, so that
        the engines of a channel with partitions of one size run them in step. Each call must take
        the channel's input from the exchange's count on; an engine that misses some makes its
        own transforms until it is reset. */
    void attach (TransformExchange& exchange, int offset) noexcept;

    /** Leaves the channel; before the engine is retired, on the audio thread. */
    void detach() noexcept;

    int getCurrentIRSize() const noexcept { return irSize; }
    int getPartitionSize() const noexcept { return partitionSize; }

    /** The largest partition of the later parts; 0 when the head holds the whole IR. */
    int getTailPeriod() const noexcept;

private:
    void processPiece (float* samples, int numSamples) noexcept;
    void prepareRecord();
    void takeIntoHistory (const float* input, int numSamples) noexcept;
    void record (const float* input, int numSamples) noexcept;
    void catchUp() noexcept;
    /** Before a call that takes the channel's input (and `transforms` some of it as it comes). */
    void followChannel (int numSamples, bool transforms) noexcept;

    /** Feeds `stage` the newest of `replay` recorded samples, from the `firstRecorded`th, whose
        first one has the place `start`. */
    template <typename Stage>
    void replayInto (Stage& stage, int start, int firstRecorded, int replay) noexcept;

    const int partitionSize;
    juce::AudioBuffer<float> loadedIR;
    double loadedRate = 0.0;
    int irSize = 0;

    ImmediateStage head;
    std::vector<DelayedStage> tails;
    int period = 1;   // the largest partition: every place repeats after it
    int position = 0; // within `period`
    bool built = false;

    // The newest input not yet taken into the history, when the engine keeps it lazily: only
    // the last `replayLength` samples of it decide the history, which a ring of at least that
    // many holds (0: the history is kept as the input comes).
    std::vector<float> recorded;
    int recordMask = 0;
    int recordWrite = 0;
    int replayLength = 0;
    int64_t deferred = 0;

    StageSharing sharing;
    int phaseOffset = 0;
    bool restartPending = false;
    int64_t nextCall = 0; // the channel's sample count the next call should start at

    JUCE_DECLARE_NON_COPYABLE (PartitionedConvolution)
};
