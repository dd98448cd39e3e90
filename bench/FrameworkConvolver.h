#pragma once

// The framework's convolution as the cab path ran it before it had an engine of its own:
// the reference the engine is measured against. Partitions of 64 samples for hosts that send
// at most 64 a block, else 256; a non-uniform head for longer IRs, chosen per IR length by
// the framework's cheapest measured configuration.
#include <juce_dsp/juce_dsp.h>

namespace tonvik::bench
{
class FrameworkConvolver
{
public:
    FrameworkConvolver (juce::dsp::ConvolutionMessageQueue& queue, juce::AudioBuffer<float>&& ir, double irRate,
                        double sampleRate, int maximumBlockSize)
        : partition (maximumBlockSize <= 64 ? 64 : 256),
          convolution (juce::dsp::Convolution::NonUniform { headFor (ir.getNumSamples(), partition) }, queue)
    {
        using C = juce::dsp::Convolution;
        convolution.loadImpulseResponse (std::move (ir), irRate, C::Stereo::no, C::Trim::no, C::Normalise::no);
        convolution.prepare ({ sampleRate, (juce::uint32) partition, 1 });
    }

    void process (float* samples, int numSamples) noexcept
    {
        for (int done = 0; done < numSamples; done += partition)
        {
            float* channels[] = { samples + done };
            juce::dsp::AudioBlock<float> piece (channels, 1, (size_t) juce::jmin (partition, numSamples - done));
            convolution.process (juce::dsp::ProcessContextReplacing<float> (piece));
        }
    }

private:
    static int headFor (int irLength, int partition) noexcept
    {
        struct Choice { int maxLength, head; };
        static constexpr Choice small[] = { { 3000, 0 }, { 7000, 512 }, { 16000, 1024 }, { 72000, 2048 }, { 1 << 30, 4096 } };
        static constexpr Choice large[] = { { 8000, 0 }, { 36000, 2048 }, { 1 << 30, 4096 } };
        const auto pick = [irLength] (const auto& table)
        {
            for (const auto& c : table)
                if (irLength <= c.maxLength)
                    return c.head;
            return 0;
        };
        const auto head = partition <= 64 ? pick (small) : pick (large);
        return head > partition && head < irLength ? head : 0;
    }

    int partition;
    juce::dsp::Convolution convolution;
};
} // namespace tonvik::bench
