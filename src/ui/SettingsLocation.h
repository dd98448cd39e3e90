#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace zelmora::ui
{
/** Options of a per-user settings file named `name`.`suffix` in the "Zelmora" folder. */
juce::PropertiesFile::Options makeZelmoraOptions (const juce::String& name, const juce::String& suffix);

/** Where such a file lives: the Options' default on macOS; ~/.config/Zelmora elsewhere,
    where the framework would otherwise pick a visible ~/Zelmora. */
juce::File getZelmoraSettingsFile (const juce::PropertiesFile::Options& options);
} // namespace zelmora::ui
