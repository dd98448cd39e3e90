/*
 * Shows the processor's queued user-IR notices in a confirm dialog. A change message drains the
 * queue unless a dialog is open; then the notices stay queued, and closing the dialog re-runs the
 * same callback to collect them.
 */
#include "StandInEditor.h"

#include "ui/ConfirmDialog.h"
#include "ui/Palette.h"

namespace tonvik::snapshot
{
StandInEditor::StandInEditor (TonvikAudioProcessor& p)
    : juce::AudioProcessorEditor (p), tonvik (p)
{
    zelmora::ui::installGlobalLookAndFeel();
    plumoLookAndFeel.loadEmbeddedKnobImages();
    setLookAndFeel (&plumoLookAndFeel);
    setWantsKeyboardFocus (true);

    tonvik.addChangeListener (this);
    setSize (992, 640);
}

StandInEditor::~StandInEditor()
{
    shuttingDown = true;
    tonvik.removeChangeListener (this);
    modalStack.deleteAll (*this);
    // The look-and-feel is a member, destroyed before the base component, so it is detached here.
    setLookAndFeel (nullptr);
}

void StandInEditor::paint (juce::Graphics& g)
{
    g.fillAll (zlmPalette::surface);
}

void StandInEditor::notifyModalOpened (juce::Component* host)
{
    modalStack.opened (*this, host);
}

void StandInEditor::notifyModalClosed (juce::Component* host)
{
    modalStack.closed (*this, host);

    // Runs later from the message loop, when the editor may already be gone, hence the weak
    // reference.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<StandInEditor> (this)] {
        if (weak != nullptr && ! weak->shuttingDown)
            weak->changeListenerCallback (&weak->tonvik);
    });
}

void StandInEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (isDialogOpen())
        return;

    juce::String notices;
    {
        // One lock spans join and clear, so a message added under it in between cannot be lost.
        const juce::ScopedLock lock (tonvik.userCabs.lock);
        notices = tonvik.userCabs.messages.joinIntoString ("\n\n");
        tonvik.userCabs.messages.clear();
    }
    if (notices.isNotEmpty())
        ZlmDialog::Factory::showConfirm (this, "User IRs", notices, "OK", {}, {});

    if (source == &tonvik)
        repaint();
}
} // namespace tonvik::snapshot
