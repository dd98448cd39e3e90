#pragma once

#include <juce_core/juce_core.h>

namespace tonvik::plugin
{
/** The file a settings path stands for: where its symbolic links lead (dotfiles kept in another
    folder), so that the settings are read there and written there in place of the link.
    The path itself when it is no link, or after as many links as the system would follow. */
juce::File settingsFileBehindLinks (const juce::File& file);

/** True when settings can be saved at `file`: the framework writes a new file beside it and
    renames it over the old one, so the nearest folder on its path that exists must take new
    files (a folder made read-only, or on a file system mounted read-only, does not). */
bool canSaveSettingsAt (const juce::File& file);

/** What the app tells the user once when its settings cannot be saved at `file`. */
juce::String unsavedSettingsNotice (const juce::File& file);
} // namespace tonvik::plugin
