#pragma once

#include "editor/TonvikAudioProcessorEditor.h"
#include "support/MessageLoop.h"
#include "ui/ConfirmDialog.h"
#include "ui/DialogHost.h"

#include <gtest/gtest.h>

namespace tonvik::test
{
/** Waits until the editor's preset scan has ended and hands its rows over; true when it did. */
inline bool finishPresetScan (TonvikAudioProcessorEditor& e, int timeoutMs = 30000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (e.presetScan != nullptr && ! e.presetScan->hasEnded())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (1);
    }
    if (e.presetScan != nullptr)
        e.presetScan->deliverIfEnded();
    return e.presetListBuilt;
}

/** The confirm dialogs open over the editor, oldest first. */
inline juce::Array<ZlmDialog::ConfirmContent*> openConfirms (TonvikAudioProcessorEditor& e)
{
    juce::Array<ZlmDialog::ConfirmContent*> found;
    for (auto* child : e.getChildren())
        if (auto* host = dynamic_cast<ZlmDialog::EmbeddedDialogHost*> (child))
            if (auto* confirm = dynamic_cast<ZlmDialog::ConfirmContent*> (host->modalContent))
                found.add (confirm);
    return found;
}

/** A processor under the test's own HOME and, on demand, its main editor. */
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture()
    {
        // Another test's shortcut preference would pin the switch.
        zlmUiShortcuts::getPreferenceFile ("tonvik").deleteFile();
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    TonvikAudioProcessorEditor& open()
    {
        editor = std::make_unique<TonvikAudioProcessorEditor> (*processor);
        return *editor;
    }

    void close() { editor.reset(); }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor->apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    /** Sets a plain value as a host edit would. */
    void setPlain (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    /** Runs what the processor's and the editor's timers would run. */
    void settle()
    {
        processor->handleAsyncUpdate();
        pumpMessagesFor (20);
        if (editor != nullptr)
            editor->handleAsyncUpdate();
    }

    /** Advances an overlay by whole 16 ms ticks. */
    static void tick (juce::Timer& timer, int ticks)
    {
        for (int i = 0; i < ticks && timer.isTimerRunning(); ++i)
            timer.timerCallback();
    }

    std::unique_ptr<TonvikAudioProcessor> processor = std::make_unique<TonvikAudioProcessor>();
    std::unique_ptr<TonvikAudioProcessorEditor> editor;
};
} // namespace tonvik::test
