// Stand-in until the list callout exists.
#include "editor/TonvikAudioProcessorEditor.h"

void TonvikAudioProcessorEditor::showPresetCalloutMenu() {}
