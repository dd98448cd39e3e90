// Deleting a processor from a thread that is not the message thread, while the message loop runs
// on a thread of its own, as in an LV2 host. Run under AddressSanitizer and ThreadSanitizer too.
#include "plugin/TonvikAudioProcessor.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <memory>
#include <thread>

namespace juce
{
// The message loop's own step; with false it blocks until there is something to handle.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

/** Makes a second thread the message thread and runs the loop there until destroyed; the
    thread that made it becomes the message thread again afterwards. */
class MessageLoopThread
{
public:
    MessageLoopThread()
    {
        thread = std::thread ([this]
        {
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            running.signal();
            while (! quit.load())
                juce::dispatchNextMessageOnSystemQueue (false);
        });
        running.wait();
    }

    ~MessageLoopThread()
    {
        quit.store (true);
        juce::MessageManager::callAsync ([] {});
        thread.join();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

private:
    juce::WaitableEvent running;
    std::atomic<bool> quit { false };
    std::thread thread;
};

void setPlain (TonvikAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** An ordinary saved state that differs from the defaults in both cabs and the output. */
juce::MemoryBlock stateChangingBothCabs()
{
    TonvikAudioProcessor donor;
    setPlain (donor, "outputGain", -12.0f);
    setPlain (donor, "cab1Index", 7.0f);
    setPlain (donor, "cab2Index", 12.0f);
    setPlain (donor, "cab2On", 1.0f);
    juce::MemoryBlock state;
    donor.getStateInformation (state);
    return state;
}

void processBlocks (TonvikAudioProcessor& processor, int count)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < count; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.1f * std::sin (0.05f * (float) (b * blockSize + i)));
        processor.processBlock (buffer, midi);
    }
}
} // namespace

// The restore asks the message thread to build both cabs' engines; the deletion lands while it
// does, or just before or after. Nothing of the processor may be touched once it is gone.
TEST (ProcessorTeardown, DeletionOffTheMessageThreadWaitsForEveryCallback)
{
    const auto state = stateChangingBothCabs();
    MessageLoopThread loop;

    const int cycles = tonvik::test::underSanitizer ? 40 : 120;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        SCOPED_TRACE ("cycle " + juce::String (cycle));
        auto processor = std::make_unique<TonvikAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        processor->setStateInformation (state.getData(), (int) state.getSize());
        processBlocks (*processor, cycle % 7 == 0 ? 100 : cycle % 5);
        if (cycle % 3 == 0)
            processor->releaseResources();
        processor.reset();
    }
}

// A message thread that never gets round to the deletion (stuck, or waiting for the deleting
// thread) holds the deletion up for a while, never for good.
TEST (ProcessorTeardown, DeletionDoesNotHangOnAMessageThreadThatNeverAnswers)
{
    // Before the loop: the stuck message may still be leaving its wait when the test ends.
    juce::WaitableEvent stuck, release;
    MessageLoopThread loop;
    auto processor = std::make_unique<TonvikAudioProcessor>();

    juce::MessageManager::callAsync ([&] { stuck.signal(); release.wait (60000); });
    ASSERT_TRUE (stuck.wait (10000));

    std::atomic<bool> deleted { false };
    std::thread deleter ([&] { processor.reset(); deleted = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (40);
    while (! deleted.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    const bool deletedWhileStuck = deleted.load();

    release.signal();
    deleter.join();
    EXPECT_TRUE (deletedWhileStuck);
}
