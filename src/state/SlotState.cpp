#include "engine/TonvikAudioProcessor.h"

// Settings slots, baselines and dirty tracking.

void TonvikAudioProcessor::noteTrackedParameterChange (const juce::String&) noexcept
{
}

void TonvikAudioProcessor::updateDirtyState (int)
{
}

void TonvikAudioProcessor::saveLiveStateToSlot (juce::MemoryBlock& blob)
{
    blob.reset();
}
