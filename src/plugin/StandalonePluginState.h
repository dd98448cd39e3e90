#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace tonvik::plugin
{
/** The Standalone app's settings key under which the framework keeps the plug-in's state. */
inline constexpr const char* standalonePluginStateKey = "filterState";

/** Takes the plug-in's state text out of `settings`, so that the framework's window starts
    without it and the app learns whether the plug-in takes it (the framework's reader neither
    says so nor checks the count in front of the base-64 text, which it believes). Nothing when
    none was saved. */
std::optional<juce::String> takePluginState (juce::PropertySet& settings);

/** Hands `processor` a state text taken from the settings: false when the text is not base 64
    that can be decoded safely or the plug-in refuses the state (and keeps its own). */
bool restorePluginState (juce::AudioProcessor& processor, const juce::String& text);
} // namespace tonvik::plugin
