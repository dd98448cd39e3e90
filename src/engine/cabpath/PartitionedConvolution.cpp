#include "engine/cabpath/PartitionedConvolution.h"

#include <cmath>

namespace
{
// Hosts that never send more than 64 samples a block run cheapest on 64-sample
// partitions, all others on 256-sample ones: the framework's FFT for 256 is no larger
// than for 128 (it pads partitions up to 128 fourfold, longer ones twofold).
constexpr int smallBlockLimit = 64;
constexpr int smallPartition = 64;
constexpr int largePartition = 256;

/** The framework's engines post their IR loads and resets to the shared command queue,
    which takes one producer at a time: every such call holds this lock. */
juce::SpinLock& commandQueueLock() noexcept
{
    static juce::SpinLock lock;
    return lock;
}

struct HeadChoice
{
    int maxIrLength; // IRs up to this length (at the processing rate) use `head`
    int head;
};

// The cheapest head per IR length at 48 kHz, from the partition benchmark (B8). Heads
// near the optimum cost about the same; the shorter one computes less in the block that
// runs the tail.
constexpr HeadChoice smallPartitionHeads[] = { { 3000, 0 }, { 7000, 512 }, { 16000, 1024 }, { 72000, 2048 }, { 1 << 30, 4096 } };
constexpr HeadChoice largePartitionHeads[] = { { 8000, 0 }, { 36000, 2048 }, { 1 << 30, 4096 } };
} // namespace

int PartitionedConvolution::partitionSizeFor (int maximumBlockSize) noexcept
{
    return maximumBlockSize <= smallBlockLimit ? smallPartition : largePartition;
}

int PartitionedConvolution::headSizeFor (int irLength, int partition) noexcept
{
    const auto pick = [irLength] (const auto& table)
    {
        for (const auto& choice : table)
            if (irLength <= choice.maxIrLength)
                return choice.head;
        return 0;
    };

    const auto head = partition <= smallPartition ? pick (smallPartitionHeads) : pick (largePartitionHeads);
    return head > partition && head < irLength ? head : 0;
}

int PartitionedConvolution::lengthAtRate (int numSamples, double irSampleRate, double sampleRate) noexcept
{
    if (! (irSampleRate > 0.0) || ! (sampleRate > 0.0) || irSampleRate == sampleRate)
        return numSamples;

    // The framework's own resampled length.
    return juce::roundToInt (juce::jmax (1.0, numSamples / (irSampleRate / sampleRate)));
}

PartitionedConvolution::PartitionedConvolution (juce::dsp::ConvolutionMessageQueue& queue, int partition, int head)
    : partitionSize (juce::jmax (1, partition)),
      headSize (juce::jmax (0, head)),
      convolution (juce::dsp::Convolution::NonUniform { headSize }, queue)
{
}

void PartitionedConvolution::loadImpulseResponse (juce::AudioBuffer<float>&& ir, double irSampleRate)
{
    using Engine = juce::dsp::Convolution;
    const juce::SpinLock::ScopedLockType lock (commandQueueLock());
    convolution.loadImpulseResponse (std::move (ir), irSampleRate, Engine::Stereo::no, Engine::Trim::no, Engine::Normalise::no);
}

void PartitionedConvolution::prepare (double sampleRate)
{
    convolution.prepare ({ sampleRate, (juce::uint32) partitionSize, 1 });
}

void PartitionedConvolution::reset() noexcept
{
    const juce::SpinLock::ScopedLockType lock (commandQueueLock());
    convolution.reset();
}

bool PartitionedConvolution::tryReset() noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (commandQueueLock());
    if (! lock.isLocked())
        return false;

    convolution.reset();
    return true;
}

void PartitionedConvolution::advance (int numSamples)
{
    juce::AudioBuffer<float> silence (1, partitionSize);
    silence.clear();
    for (int done = 0; done < numSamples; done += partitionSize)
    {
        auto block = juce::dsp::AudioBlock<float> (silence).getSubBlock (0, (size_t) juce::jmin (partitionSize, numSamples - done));
        convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

void PartitionedConvolution::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();
    for (size_t done = 0; done < numSamples; done += (size_t) partitionSize)
    {
        auto piece = block.getSubBlock (done, juce::jmin ((size_t) partitionSize, numSamples - done));
        convolution.process (juce::dsp::ProcessContextReplacing<float> (piece));
    }
}
