/*
 * Connects preset saving and loading to the user cabs: saving writes their state into the preset,
 * loading restores it. presetManager must exist before the hooks are bound.
 */
#include "plugin/TonvikAudioProcessor.h"

#include "irlibrary/UserCabsTree.h"

void TonvikAudioProcessor::bindPresetManagerHooks()
{
    presetManager->onSaveState = [this] (juce::ValueTree& preset)
    {
        userCabs.writeState (preset);
    };

    presetManager->onLoadState = [this] (const juce::ValueTree& preset)
    {
        // Parsed into a local first, so a preset that fails here returns false with both cabs
        // untouched.
        tonvik::userir::UserCabsState libraries;
        if (! tonvik::userir::parseUserCabs (preset, libraries))
            return false;

        if (! libraries.cab[0].paths.isEmpty() || ! libraries.cab[1].paths.isEmpty())
            return userCabs.restoreAsync (preset);

        // Nothing to load: both cabs go back to their factory IRs at once.
        const juce::ScopedLock sl (userCabs.lock);
        userCabs.resetCabToFactory (1);
        userCabs.resetCabToFactory (2);
        return true;
    };
}
