// Stand-ins until the dialog kit and the list callout exist.
#include "editor/TonvikAudioProcessorEditor.h"

void TonvikAudioProcessorEditor::showPresetCalloutMenu() {}
void TonvikAudioProcessorEditor::showPresetMessage (const juce::String&, const juce::String&) {}
