// The chooser that imports user IRs into a cab.
#include "editor/TonvikAudioProcessorEditor.h"

#include "editor/UserIRChooser.h"

// The callback can arrive after the editor is gone or while its destructor runs, so it tests both
// the safe pointer and shuttingDown before touching any member.
void TonvikAudioProcessorEditor::openUserCabPicker (int cab)
{
    if (shuttingDown.load())
        return;

    const SafePointer<TonvikAudioProcessorEditor> safeThis (this);
    tonvik::ui::launchUserIRChooser (userIrChooser, cab, [safeThis, cab] (const juce::Array<juce::File>& chosen)
    {
        if (safeThis == nullptr || safeThis->shuttingDown.load())
            return;
        safeThis->userIrChooser.reset();
        tonvik::ui::importChosenUserIRs (safeThis->processorRef.userCabs, cab, chosen);
    }, &userIrChooserLook);
}
