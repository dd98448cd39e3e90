#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace tonvik::state
{
/** True when the bytes are well-formed UTF-8 without zero bytes: no stray continuation
    bytes, no truncated, overlong or surrogate sequences, nothing above U+10FFFF.
    The framework's string iteration trusts every lead byte and can step past the end of
    malformed text, so bytes from outside pass this before they become a juce::String. */
bool isStrictUtf8 (const juce::uint8* bytes, size_t length);
} // namespace tonvik::state
