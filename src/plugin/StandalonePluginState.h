#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tonvik::plugin
{
/** The Standalone app's settings key under which the framework keeps the plug-in's state. */
inline constexpr const char* standalonePluginStateKey = "filterState";

/** Removes the plug-in's state from `settings` when its base-64 text is not one the framework's
    decoder can take safely: that decoder believes the count in front of the text and would ask
    for that many bytes. True when a state was removed. */
bool dropUndecodablePluginState (juce::PropertiesFile& settings);
} // namespace tonvik::plugin
