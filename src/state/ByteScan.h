#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

namespace tonvik::state
{
/** Whether the `length` bytes at `bytes` hold `literal` from `at` on. */
inline bool bytesStartWith (const juce::uint8* bytes, size_t length, size_t at, const char* literal) noexcept
{
    const auto n = std::strlen (literal);
    return at <= length && length - at >= n && std::memcmp (bytes + at, literal, n) == 0;
}
} // namespace tonvik::state
