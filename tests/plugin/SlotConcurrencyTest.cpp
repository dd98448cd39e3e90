#include "SlotFixture.h"
#include "state/DirtyCheck.h"

#include <atomic>
#include <thread>

namespace
{
using tonvik::test::SlotFixture;
using SlotConcurrency = SlotFixture;
} // namespace

// Automation on another thread (as a host's audio thread would send it) while the message
// thread switches, captures, restores and copies slots. Run under ThreadSanitizer too.
TEST_F (SlotConcurrency, AutomationDuringSlotOperationsKeepsTheDirtyStateConsistent)
{
    processor.captureBaseline (0);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    auto* push = processor.apvts.getParameter ("push");
    auto* eq = processor.apvts.getParameter ("eq1k");
    std::atomic<bool> stop { false };

    std::thread automation ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            push->setValueNotifyingHost ((float) (i % 101) / 100.0f);
            eq->setValueNotifyingHost ((float) (i % 7) / 6.0f);
        }
    });

    for (int round = 0; round < 40; ++round)
    {
        processor.selectSlotB();
        processor.handleAsyncUpdate();
        processor.captureBaseline (1);
        processor.selectSlotA();
        juce::MemoryBlock payload;
        processor.serialiseSlot (0, payload);
        processor.pasteSlotPayload (1, payload);
        processor.copySlot (0, 1);
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
        processor.getStateInformation (payload);
        processor.handleAsyncUpdate();
    }

    stop.store (true);
    automation.join();

    // The recheck that every change requests settles the slot; from there the listener's
    // own bookkeeping and a full recheck agree.
    processor.handleAsyncUpdate();
    push->setValueNotifyingHost (0.37f);
    const auto s = processor.isStateA.load() ? 0 : 1;
    const auto fromListener = processor.dirtyMask[(size_t) s].load();
    processor.updateDirtyState (s);
    EXPECT_EQ (processor.dirtyMask[(size_t) s].load(), fromListener);
    EXPECT_EQ (processor.slotDirty[(size_t) s].load(), fromListener != 0);
    EXPECT_EQ (processor.dirtyIgnoreUntil.load(), 0u);
}
