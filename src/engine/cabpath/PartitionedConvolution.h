#pragma once

#include "engine/cabpath/ConvolutionStages.h"

#include <juce_dsp/juce_dsp.h>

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

    /** Length in samples of an IR of `numSamples` at `irSampleRate` once resampled to `sampleRate`. */
    static int lengthAtRate (int numSamples, double irSampleRate, double sampleRate) noexcept;

    explicit PartitionedConvolution (int partitionSize);

    /** Mono IR, used as it is: no trimming, no normalisation. */
    void loadImpulseResponse (juce::AudioBuffer<float>&& ir, double irSampleRate);

    /** Off the audio thread: plays the loaded IR through the band limit at `sampleRate`
        (resampleIR, at its own rate too; scaled by the ratio of the rates, as the framework's
        engine does) and builds every stage. */
    void prepare (double sampleRate);

    /** Forgets the convolution history; keeps the place within the partitions. Allocates
        nothing: safe on the audio thread. */
    void reset() noexcept;

    /** Off the audio thread, right after a reset: runs `numSamples` of silence through the
        engine, which moves the calls in which the later parts finish their work. */
    void advance (int numSamples);

    /** Convolves the one-channel block in place; any length. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** For an engine nobody hears: takes `numSamples` of input into the history (forward
        transforms only) and gives no output, so that the next process call gives exactly what
        it would have given had this been a process call. */
    void keepHistory (const float* input, int numSamples) noexcept;

    int getCurrentIRSize() const noexcept { return irSize; }
    int getPartitionSize() const noexcept { return partitionSize; }

    /** The largest partition of the later parts; 0 when the head holds the whole IR. */
    int getTailPeriod() const noexcept;

private:
    void processPiece (float* samples, int numSamples) noexcept;

    const int partitionSize;
    juce::AudioBuffer<float> loadedIR;
    double loadedRate = 0.0;
    int irSize = 0;

    ImmediateStage head;
    std::vector<DelayedStage> tails;
    std::vector<float> pieceInput;
    int period = 1;   // the largest partition: every place repeats after it
    int position = 0; // within `period`
    bool built = false;

    JUCE_DECLARE_NON_COPYABLE (PartitionedConvolution)
};
