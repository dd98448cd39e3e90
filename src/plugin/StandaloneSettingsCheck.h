#pragma once

#include <juce_core/juce_core.h>

namespace tonvik::plugin
{
/** The plug-in's state in the Standalone app's settings takes up to a few megabytes with the
    longest user IR libraries; the rest is a few kilobytes. */
inline constexpr size_t maxStandaloneSettingsBytes = 8 * 1024 * 1024;

/** True when the framework's settings reader may be handed `file`: it does not exist (a first
    start), or it is a regular file of at most maxStandaloneSettingsBytes holding guarded XML
    with few entity references, every value that is itself XML text guarded as well (the app
    parses such values again). Never waits on a FIFO or device. */
bool canReadStandaloneSettings (const juce::File& file);
} // namespace tonvik::plugin
