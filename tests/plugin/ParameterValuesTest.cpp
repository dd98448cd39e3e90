// The audio path reads the parameters from the processor's own copy of their values: every
// way a value can change (a host thread, a restored state, a bypass from the host) must
// reach that copy, and the audio must follow it.
#include "plugin/TonvikAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
void expectAudioPathSeesEveryValue (TonvikAudioProcessor& processor, const char* when)
{
    for (size_t i = 0; i < tonvik::ids::rawValueOrder.size(); ++i)
    {
        const auto* id = tonvik::ids::rawValueOrder[i];
        const auto* stateValue = processor.apvts.getRawParameterValue (id);
        ASSERT_NE (stateValue, nullptr) << id;
        ASSERT_NE (processor.rawValues[i], nullptr) << id;
        EXPECT_EQ (processor.rawValues[i]->load(), stateValue->load()) << id << " " << when;
    }
}

/** Every parameter to a value of its range away from where it is, set as a host thread does. */
void moveEveryParameter (TonvikAudioProcessor& processor, float position)
{
    std::thread host ([&]
    {
        for (const auto* id : tonvik::ids::rawValueOrder)
            if (auto* parameter = processor.apvts.getParameter (id))
                parameter->setValueNotifyingHost (std::fmod (position + parameter->getValue() + 0.37f, 1.0f));
    });
    host.join();
}

float rms (const juce::AudioBuffer<float>& buffer, int channel, int from, int count)
{
    return buffer.getRMSLevel (channel, from, count);
}
} // namespace

TEST (ParameterValues, EveryChangeReachesWhatTheAudioPathReads)
{
    TonvikAudioProcessor processor;
    expectAudioPathSeesEveryValue (processor, "at construction");

    for (const auto position : { 0.1f, 0.55f, 0.9f })
    {
        moveEveryParameter (processor, position);
        expectAudioPathSeesEveryValue (processor, "after changes from a host thread");
    }

    // A state saved now, then everything moved, then the state restored.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    moveEveryParameter (processor, 0.3f);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    tonvik::test::pumpMessagesFor (50);
    expectAudioPathSeesEveryValue (processor, "after a restored state");
}

TEST (ParameterValues, BypassFromTheHostPassesTheInputThrough)
{
    TonvikAudioProcessor processor;
    const double rate = 48000.0;
    const int block = 256;
    processor.setPlayConfigDetails (2, 2, rate, block);
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block), input (2, block);
    juce::MidiBuffer midi;
    const auto runSeconds = [&] (double seconds)
    {
        for (int done = 0; done < (int) (seconds * rate); done += block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    input.setSample (ch, i, 0.25f * (float) std::sin (0.05 * (done + i)));
            buffer.makeCopyOf (input);
            processor.processBlock (buffer, midi);
        }
    };

    runSeconds (0.5);
    buffer.applyGain (-1.0f);
    buffer.addFrom (0, 0, input, 0, 0, block);
    const auto processedDifference = rms (buffer, 0, 0, block);
    ASSERT_GT (processedDifference, 1.0e-3f) << "the cab should change the signal";

    // As the VST3 and LV2 wrappers do: from the audio thread, between blocks.
    auto* bypass = processor.apvts.getParameter ("bypassOn");
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);
    runSeconds (0.5);
    buffer.applyGain (-1.0f);
    buffer.addFrom (0, 0, input, 0, 0, block);
    EXPECT_LT (rms (buffer, 0, 0, block), 1.0e-4f) << "bypassed, the output is the input";

    processor.releaseResources();
}
