// ALIGN and every RANDO: the cab alignment, shown on the cab panel.
#include "editor/TonvikAudioProcessorEditor.h"

#include "editor/CabPanelAlignmentDisplay.h"

void TonvikAudioProcessorEditor::alignCabs (int cab1Index, int cab2Index, bool fromRandomise)
{
    if (shuttingDown.load() || cabView == nullptr)
        return;

    CabPanelAlignmentDisplay display (*cabView);
    tonvik::align::alignCabs (processorRef, cab1Index, cab2Index, fromRandomise, display);
}
