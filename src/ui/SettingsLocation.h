#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace zelmora::ui
{
/** Options of a per-user settings file named `name`.`suffix` in the "Zelmora" folder. */
juce::PropertiesFile::Options makeZelmoraOptions (const juce::String& name, const juce::String& suffix);

/** Where such a file lives: the Options' default on macOS; ~/.config/Zelmora elsewhere,
    where the framework would otherwise pick a visible ~/Zelmora. */
juce::File getZelmoraSettingsFile (const juce::PropertiesFile::Options& options);

/** Settings files are a few lines; anything larger is not ours and reads as missing. */
inline constexpr size_t maxSettingsFileBytes = 64 * 1024;

/** The value stored under `key` in a settings file in the framework's properties format, read
    without waiting on a FIFO or device and parsed through the XML guard; `fallback` when the file
    is missing, unreadable, too large or damaged, or holds no such key. */
juce::String readSettingValue (const juce::File& file, const juce::String& key, const juce::String& fallback);

/** Stores `value` under `key`, keeping the other values of a readable file (a damaged one is
    replaced). Writes only when the stored value differs; true when the file then holds it. */
bool writeSettingValue (const juce::File& file, const juce::String& key, const juce::String& value);
} // namespace zelmora::ui
