#pragma once

#include <juce_core/juce_core.h>

namespace tonvik::state
{
/** A fresh hidden name beside `target` for writing it through: ".<name>.tmp<hex>". It never ends
    in the target's extension, so a folder scan for that extension never lists a leftover. */
juce::File temporarySiblingFor (const juce::File& target);

/** Writes `data` to `target` through a hidden temporary file in the same folder that then replaces
    the target, so an interrupted write never leaves a half-written or visible stray file.
    True only when the target afterwards exists as a file of exactly `size` bytes. */
bool writeFileSafely (const juce::File& target, const void* data, size_t size);
} // namespace tonvik::state
