#pragma once

#include <juce_core/juce_core.h>

class PresetManager;

/** Saving the live state as a user preset, without any user interface. */
namespace tonvik::presetui
{
/** Cleans a typed preset name: no trailing ".zlm" (any number, any case), no characters that
    file systems refuse, single blanks, no trailing dots or blanks, at most 64 characters, no
    reserved device name. Empty when nothing usable is left. Cleaning a clean name changes nothing. */
juce::String sanitisePresetName (const juce::String& typed);

enum class SaveResult
{
    saved = 0,
    invalidName = 1,
    folderNotCreated = 2,
    noWriteAccess = 3,
    temporaryNotOpened = 4,
    writeFailed = 5,
    replaceFailed = 6,
    invalidState = 7,
    nameTooLong = 8,
    folderInTheWay = 9,
    tooLarge = 10,
};

struct SaveFailureText
{
    juce::String title, message;
};

/** The dialog for a failed save; empty texts for `saved`. */
SaveFailureText saveFailureText (SaveResult result);

/** The user preset file the preset manager resolves "User/" + `cleanName` to, or an empty File
    when the name is refused or would lie outside the "User" folder. */
juce::File userPresetFileFor (const PresetManager& manager, const juce::String& cleanName);

/** The checks that refuse a clean name before anything is asked or written; `target` receives the
    file to write. `saved` when the name may be saved. */
SaveResult checkSaveTarget (const PresetManager& manager, const juce::String& cleanName, juce::File& target);

/** Writes the manager's live parameter state, with the save hook's additions, as the user preset
    `cleanName` through a temporary file that then replaces the target. */
SaveResult writeUserPreset (PresetManager& manager, const juce::String& cleanName);

/** The user preset file a delete of `name` may remove: inside the "User" folder, existing and not
    a folder; an empty File otherwise. */
juce::File deletableUserPresetFile (const PresetManager& manager, const juce::String& name);
} // namespace tonvik::presetui
