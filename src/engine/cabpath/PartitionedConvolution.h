#pragma once

#include <juce_dsp/juce_dsp.h>

/** A framework convolution engine whose cost follows its IR and a fixed partition size,
    never the host's prepared maximum block size.

    The engine is prepared for one partition and fed any block in pieces of at most one
    partition; it keeps its own position within a partition, so the pieces add no
    latency. IRs longer than a few partitions run on a non-uniform engine: a short
    zero-latency head and a tail computed once per head length. */
class PartitionedConvolution
{
public:
    /** Partition size for a host that sends at most `maximumBlockSize` samples a block. */
    static int partitionSizeFor (int maximumBlockSize) noexcept;

    /** Head length of the non-uniform engine for an IR of `irLength` samples at the
        processing rate; 0 runs the IR uniformly partitioned. */
    static int headSizeFor (int irLength, int partitionSize) noexcept;

    /** Length in samples of an IR of `numSamples` at `irSampleRate` once resampled to `sampleRate`. */
    static int lengthAtRate (int numSamples, double irSampleRate, double sampleRate) noexcept;

    /** `headSize` 0 runs the IR uniformly partitioned (see headSizeFor). */
    PartitionedConvolution (juce::dsp::ConvolutionMessageQueue& queue, int partitionSize, int headSize);

    /** Mono IR, used as it is: no trimming, no normalisation. */
    void loadImpulseResponse (juce::AudioBuffer<float>&& ir, double irSampleRate);

    /** Takes over the loaded IR synchronously. */
    void prepare (double sampleRate);

    /** Forgets the convolution history; any thread but the audio thread. */
    void reset() noexcept;

    /** The same for the audio thread: never waits, and does nothing (returning false)
        while another thread is posting to the engines' shared command queue. */
    bool tryReset() noexcept;

    /** Off the audio thread, right after a reset: runs `numSamples` of silence through the
        engine, which moves the block in which its tail is computed by that much. */
    void advance (int numSamples);

    /** Convolves the one-channel block in place; any length. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    int getCurrentIRSize() const { return convolution.getCurrentIRSize(); }
    int getPartitionSize() const noexcept { return partitionSize; }
    int getHeadSize() const noexcept { return headSize; }

private:
    const int partitionSize;
    const int headSize;
    juce::dsp::Convolution convolution;

    JUCE_DECLARE_NON_COPYABLE (PartitionedConvolution)
};
