// Stand-ins for the cab menus and the cab alignment until they exist.
#include "editor/TonvikAudioProcessorEditor.h"

void TonvikAudioProcessorEditor::showCabMenuFor (juce::Component&) {}
void TonvikAudioProcessorEditor::alignCabs (int, int, bool) {}

void TonvikAudioProcessorEditor::releaseCabMenuSelector()
{
    if (auto* selector = cabMenuSelector.get())
        selector->repaint();
    cabMenuSelector = nullptr;
}
