/*
 * Ties preset saving and loading to the processor's userCabs; both callbacks capture the
 * processor, which must outlive any call to them.
 */
#include "engine/TonvikAudioProcessor.h"

#include "state/SlotUserLibraries.h"

void TonvikAudioProcessor::bindPresetManagerHooks()
{
    presetManager->onSaveState = [this] (juce::ValueTree& preset)
    {
        tonvik::state::writeUserLibraries (userCabs, preset);
    };

    presetManager->onLoadState = [this] (const juce::ValueTree& preset)
    {
        return tonvik::state::takeOverPresetUserLibraries (userCabs, preset);
    };
}
