// Stand-in for the cab alignment until the cab panel is in the editor.
#include "editor/TonvikAudioProcessorEditor.h"

void TonvikAudioProcessorEditor::alignCabs (int, int, bool) {}
