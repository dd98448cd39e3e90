#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TonvikAudioProcessor;

namespace tonvik
{
/** Builds the processor's editor. Defined with the editor, so the processor itself
    depends on no editor code. */
juce::AudioProcessorEditor* createEditorFor (TonvikAudioProcessor& processor);
} // namespace tonvik
