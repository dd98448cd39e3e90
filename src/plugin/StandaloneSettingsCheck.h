#pragma once

#include <juce_core/juce_core.h>

namespace tonvik::plugin
{
/** The Standalone app's settings (audio device, the plug-in's state) are a few kilobytes. */
inline constexpr size_t maxStandaloneSettingsBytes = 8 * 1024 * 1024;

/** True when the framework's settings reader may be handed `file`: it does not exist (a first
    start), or it is a regular file of at most maxStandaloneSettingsBytes holding guarded XML,
    with every value that is itself XML text guarded as well (the app parses such values
    again). Never waits on a FIFO or device. */
bool canReadStandaloneSettings (const juce::File& file);
} // namespace tonvik::plugin
