#pragma once

#include "plugin/TonvikAudioProcessor.h"
#include "ui/LookAndFeels.h"
#include "ui/ModalStackOwner.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tonvik::snapshot
{
/** A bare editor window of the real size and surface colour with the modal stack
    the dialog kit reports to; it shows queued user-IR notices like the real one. */
class StandInEditor : public juce::AudioProcessorEditor,
                      public zelmora::ui::ModalStackOwner,
                      private juce::ChangeListener
{
public:
    explicit StandInEditor (TonvikAudioProcessor& processor);
    ~StandInEditor() override;

    void paint (juce::Graphics&) override;

    void notifyModalOpened (juce::Component* host) override;
    void notifyModalClosed (juce::Component* host) override;
    bool isDialogOpen() const override { return modalStack.size() > 0; }
    tonvik::MillisecondClock getDialogClock() const override { return millisecondClock; }

    const zelmora::ui::ModalStack& getModalStack() const noexcept { return modalStack; }

    /** The clock of the dialogs' fades; tests replace it before they open one. */
    tonvik::MillisecondClock millisecondClock = tonvik::systemMillisecondClock();

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    TonvikAudioProcessor& tonvik;
    PlumoLookAndFeel plumoLookAndFeel;
    zelmora::ui::ModalStack modalStack;
    bool shuttingDown = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StandInEditor)
};
} // namespace tonvik::snapshot
