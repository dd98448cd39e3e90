// Stand-in for the keyboard commands until they exist.
#include "editor/TonvikAudioProcessorEditor.h"

void TonvikAudioProcessorEditor::handleCommandMessage (int) {}
