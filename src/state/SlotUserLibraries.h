#pragma once

#include "irlibrary/UserCabLibraries.h"

#include <juce_data_structures/juce_data_structures.h>

/** What the slot and preset code asks of the user libraries. */
namespace tonvik::state
{
/** Puts the current "USER_CABS" part into `state` (replacing the first one it has). */
void writeUserLibraries (UserCabLibraries& libraries, juce::ValueTree& state);

/** Starts reloading both libraries from the state's "USER_CABS" part; false (nothing changed)
    when that part is malformed. */
bool restoreUserLibraries (UserCabLibraries& libraries, const juce::ValueTree& state);

/** Takes over the user libraries of a loaded preset: false for a malformed part; a preset that
    lists no IR empties both libraries at once, otherwise they reload in the background. */
bool takeOverPresetUserLibraries (UserCabLibraries& libraries, const juce::ValueTree& preset);
} // namespace tonvik::state
