#pragma once

#include "StandInEditor.h"
#include "support/DialogTicks.h"
#include "support/MessageLoop.h"
#include "ui/DialogHost.h"

#include <gtest/gtest.h>

namespace tonvik::test
{
/** A processor and the stand-in editor in a desktop window, as a host shows it. */
class DialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<TonvikAudioProcessor>();
        editor = std::make_unique<tonvik::snapshot::StandInEditor> (*processor);
        editor->millisecondClock = [this] { return now; };
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        // The window takes the keyboard focus before any dialog opens, as when a user opens one.
        editor->grabKeyboardFocus();
        pumpMessagesUntil ([this] { return editor->getPeer() != nullptr && editor->getPeer()->isFocused(); }, 10000);
        pumpMessagesFor (150);
    }

    void TearDown() override
    {
        editor.reset();
        pumpMessagesFor (20);
        processor.reset();
    }

    ZlmDialog::EmbeddedDialogHost* topHost() const
    {
        return dynamic_cast<ZlmDialog::EmbeddedDialogHost*> (editor->getModalStack().top());
    }

    template <typename T>
    T* topContent() const
    {
        auto* host = topHost();
        return host != nullptr ? dynamic_cast<T*> (host->getContent()) : nullptr;
    }

    int hostCount() const
    {
        int n = 0;
        for (auto* child : editor->getChildren())
            n += dynamic_cast<zelmora::ui::ModalTransitionHost*> (child) != nullptr ? 1 : 0;
        return n;
    }

    /** Moves the dialogs' clock on by `ms` and gives each running host one tick. */
    void advance (juce::uint32 ms)
    {
        now += ms;
        tickDialogHosts (*editor);
    }

    /** Runs every fade to its end; true when no dialog host is left. */
    bool closedAfterFadeOut()
    {
        advance ((juce::uint32) zelmora::ui::ModalTransitionHost::fadeMs);
        return hostCount() == 0;
    }

    juce::uint32 now = 5'000'000;

    std::unique_ptr<TonvikAudioProcessor> processor;
    std::unique_ptr<tonvik::snapshot::StandInEditor> editor;
};
} // namespace tonvik::test
