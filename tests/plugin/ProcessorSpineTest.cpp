#include "plugin/TonvikAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using Set = juce::AudioChannelSet;

struct LayoutCase
{
    const char* name;
    Set in, out;
    bool supported;
};

int threadCount()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

/** One silent block of 64 samples at 48 kHz, as a host's first callback. */
void processOneSilentBlock (TonvikAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

void setRoom (TonvikAudioProcessor& p, float value)
{
    auto* room = p.apvts.getParameter ("shortRoomMix");
    ASSERT_NE (room, nullptr);
    room->setValueNotifyingHost (room->convertTo0to1 (value));
}
} // namespace

TEST (ProcessorSpine, BusLayouts)
{
    const LayoutCase cases[] = {
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true },
        { "mono in, mono out", Set::mono(), Set::mono(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), true },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "missing input, stereo out", Set::disabled(), Set::stereo(), false },
        { "stereo in, disabled out", Set::stereo(), Set::disabled(), false },
        { "LCR out", Set::createLCR(), Set::createLCR(), false },
        { "quad out", Set::quadraphonic(), Set::quadraphonic(), false },
        { "two discrete channels in, stereo out", Set::discreteChannels (2), Set::stereo(), false },
        { "mono in, two discrete channels out", Set::mono(), Set::discreteChannels (2), false },
    };

    TonvikAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported) << c.name;
    }

    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.isBusesLayoutSupported (noInputBus));
}

TEST (ProcessorSpine, TailTimeGrowsByOneSecondWithTheRoom)
{
    TonvikAudioProcessor processor;
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.5);

    setRoom (processor, 0.3f);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 1.5);

    processor.userCabs.tailSeconds[1].store (3.002);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 4.002);

    setRoom (processor, 0.0f);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 3.002);
}

TEST (ProcessorSpine, FreshProcessorHasCleanSlotsWithoutBaseline)
{
    TonvikAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "tonvik");
    EXPECT_TRUE (processor.isStateA.load());
    EXPECT_EQ (processor.uiShortcutsEnabled.load(), 1);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getNumPrograms(), 1);

    for (int s = 0; s < 2; ++s)
    {
        SCOPED_TRACE (s);
        EXPECT_EQ (processor.presetPath[(size_t) s], "Factory/Default");
        EXPECT_FALSE (processor.slotDirty[(size_t) s].load());
        EXPECT_FALSE (processor.slotHasBaseline[(size_t) s].load());
        EXPECT_EQ (processor.dirtyMask[(size_t) s].load(), 0u);
        for (const auto& value : processor.baselines[(size_t) s])
            EXPECT_EQ (value.load(), 0.0f);
    }

    EXPECT_EQ (processor.cabUserBaseline[0], processor.cabUserBaseline[1]);
    EXPECT_TRUE (processor.cabUserBaseline[0].contains ("USER_CABS"));

    // The global bypass is the one parameter the processor does not listen to.
    for (const auto& id : processor.trackedParamIds)
        EXPECT_NE (id, "bypassOn");
}

TEST (ProcessorSpine, ItsOnlyThreadIsTheUserLibraryLoaderStartedByTheFirstJob)
{
    // The first processor also starts threads every processor shares (the framework's timer,
    // the waker of the message-thread pollers).
    TonvikAudioProcessor first;
    first.prepareToPlay (48000.0, 64);
    const auto before = threadCount();

    TonvikAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    processOneSilentBlock (processor);
    EXPECT_EQ (threadCount() - before, 0);

    // An instance without user IRs has no loader waking for nothing; the first job starts it.
    std::atomic<bool> ran { false };
    processor.userCabs.submitJob ([&] (juce::ThreadPoolJob&) { ran = true; });
    EXPECT_EQ (threadCount() - before, 1);
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (! ran.load() && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_TRUE (ran.load());

    processor.releaseResources();
    first.releaseResources();
}

// What an instance nobody touches costs beside its audio thread comes from what it leaves
// ticking; a change automated after a quiet spell must still be served at once.
TEST (ProcessorSpine, AnInstanceLeftAloneTicksNotAndAnAutomatedCabChangeIsServedByOneWake)
{
    TonvikAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    processOneSilentBlock (processor);

    // Generous bounds: they only tell a timer that never stops from a slow machine.
    constexpr int giveUpMs = 20000;
    // The parameter tree's own flush timer counts too: the processor stops it.
    const auto settled = [&] { return ! processor.rtAsync.isAwake() && ! processor.isTimerRunning()
                                   && ! ((juce::Timer&) processor.apvts).isTimerRunning(); };
    ASSERT_TRUE (tonvik::test::pumpMessagesUntil (settled, giveUpMs));
    tonvik::test::pumpMessagesFor (300);
    EXPECT_TRUE (settled());

    // Automated on the audio thread: one wake of the process's waker, and the engine is built.
    auto& slot = processor.cabEngines[0].getSlot (1);
    auto& waker = *zelmora::rt::MessageThreadWaker::shared();
    const auto wakesBefore = waker.getWakeCount();
    std::thread audioThread ([&] {
        auto* index = processor.apvts.getParameter ("cab1Index");
        index->setValueNotifyingHost (index->convertTo0to1 (index->convertFrom0to1 (index->getValue()) == 2.0f ? 3.0f : 2.0f));
    });
    audioThread.join();
    ASSERT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return slot.hasPendingWork() && ! slot.hasWorkForMessageThread(); }, giveUpMs));
    EXPECT_EQ (waker.getWakeCount(), wakesBefore + 1);

    // The built engine waits for the audio thread without any timer looking for it ...
    ASSERT_TRUE (tonvik::test::pumpMessagesUntil (settled, giveUpMs));
    tonvik::test::pumpMessagesFor (300);
    EXPECT_TRUE (settled());
    EXPECT_TRUE (slot.hasPendingWork());

    // ... which takes it at its next block and has the old one freed.
    processOneSilentBlock (processor);
    EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return ! slot.hasPendingWork() && settled(); }, giveUpMs));
    processor.releaseResources();
}

TEST (ProcessorSpine, TeardownWaitsForARunningBackgroundJob)
{
    // The job ignores cancellation for a while, as a job stuck in file I/O would, and then
    // holds up its thread while it is deleted, as a starved worker would: the last hold is
    // past the half second after which the framework's pool killed its worker.
    for (const int releaseMs : { 0, 700 })
    {
        std::atomic<bool> jobStarted { false }, jobFinished { false }, jobDeleted { false };
        const auto releasedSlowly = [&, releaseMs] (void*)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (releaseMs));
            jobDeleted = true;
        };

        auto processor = std::make_unique<TonvikAudioProcessor>();
        processor->userCabs.submitJob ([&, held = std::shared_ptr<void> (nullptr, releasedSlowly)] (juce::ThreadPoolJob& job) {
            jobStarted = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (150));
            juce::ignoreUnused (job);
            jobFinished = true;
        });

        while (! jobStarted.load())
            std::this_thread::yield();

        processor.reset();
        EXPECT_TRUE (jobFinished.load());
        EXPECT_TRUE (jobDeleted.load());
    }
}

TEST (ProcessorSpine, NoJobIsAcceptedAfterShutdown)
{
    TonvikAudioProcessor processor;
    processor.userCabs.shutdown();

    std::atomic<bool> ran { false };
    processor.userCabs.submitJob ([&] (juce::ThreadPoolJob&) { ran = true; });
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    EXPECT_FALSE (ran.load());
    EXPECT_EQ (processor.userCabs.getNumJobs(), 0);
}

TEST (ProcessorSpine, UpdateRequestsCoalesceIntoOneRunPerTick)
{
    struct CountingProcessor : TonvikAudioProcessor
    {
        std::atomic<int> updates { 0 };
        void handleAsyncUpdate() override
        {
            updates.fetch_add (1);
            TonvikAudioProcessor::handleAsyncUpdate();
        }
    };

    CountingProcessor processor;
    tonvik::test::pumpMessagesFor (40);
    processor.updates = 0;

    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back ([&] {
            for (int i = 0; i < 20; ++i)
                processor.rtAsync.request();
        });
    for (auto& t : threads)
        t.join();

    EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return processor.updates.load() > 0; }));
    tonvik::test::pumpMessagesFor (50);
    EXPECT_EQ (processor.updates.load(), 1);
}

TEST (ProcessorSpine, CutoffsSetBetweenWholeHertzAreReportedSnappedOnThePoller)
{
    struct HostSide : juce::AudioProcessorListener
    {
        int index = -1;
        std::vector<float> reported;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float v) override
        {
            if (i == index)
                reported.push_back (v);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };

    for (const auto* id : { "cabEqHPF", "cabEqLPF" })
    {
        SCOPED_TRACE (id);
        TonvikAudioProcessor processor;
        auto* cutoff = processor.apvts.getParameter (id);
        ASSERT_NE (cutoff, nullptr);

        HostSide host;
        host.index = cutoff->getParameterIndex();
        processor.addListener (&host);

        // From another thread, as a host's wrapper hands over automation.
        std::thread ([&] {
            cutoff->setValue (0.3f);
            cutoff->sendValueChangedMessageToListeners (0.3f);
        }).join();
        const auto snapped = cutoff->getValue();
        ASSERT_NE (snapped, 0.3f);

        EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&] {
            return ! host.reported.empty() && host.reported.back() == snapped;
        }));
        processor.removeListener (&host);
    }
}
