// A cab switched back on clears its convolution history on the audio thread while the
// message thread may be building an engine for another slot.
// Run under -DTONVIK_SANITIZE=thread to see races; the checks hold in a plain build too.
#include "cabpath/SlotRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace tonvik::test;

namespace
{
using Cat = TestCatalogue;
} // namespace

TEST (HistoryClear, ClearingOnTheAudioThreadWhileAnotherSlotBuildsEngines)
{
    const double rate = 48000.0;
    const int blockSize = 64;
    TestCatalogue catalogue (rate);

    ConvolverSlot playing, building;
    for (auto* slot : { &playing, &building })
    {
        slot->setFactoryCatalogue (catalogue.entries);
        slot->prepare ({ rate, (juce::uint32) blockSize, 1 });
        slot->loadInitialIRs (Cat::noise);
    }

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        std::vector<float> samples ((size_t) blockSize);
        juce::Random random (5);
        while (! stop.load())
        {
            playing.clearProcessingState();
            for (int b = 0; b < 4; ++b)
            {
                for (auto& v : samples)
                    v = random.nextFloat() - 0.5f;
                float* channels[] = { samples.data() };
                juce::dsp::AudioBlock<float> block (channels, 1, (size_t) blockSize);
                playing.process (juce::dsp::ProcessContextReplacing<float> (block));
            }
            std::vector<float> scratch ((size_t) blockSize, 0.0f);
            float* channels[] = { scratch.data() };
            juce::dsp::AudioBlock<float> block (channels, 1, (size_t) blockSize);
            building.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
    });

    for (int i = 0; i < 300; ++i)
    {
        building.requestFactoryIR (i % 2 == 0 ? Cat::taps02 : Cat::noise);
        building.serviceRequests();
        juce::Thread::sleep (1);
    }
    stop.store (true);
    audio.join();

    // Cleared history: after a clear, silence in gives silence out at once.
    playing.clearProcessingState();
    std::vector<float> silence ((size_t) blockSize, 0.0f);
    for (int b = 0; b < 4; ++b)
    {
        float* channels[] = { silence.data() };
        juce::dsp::AudioBlock<float> block (channels, 1, (size_t) blockSize);
        playing.process (juce::dsp::ProcessContextReplacing<float> (block));
        for (auto v : silence)
            ASSERT_EQ (v, 0.0f);
    }
}
