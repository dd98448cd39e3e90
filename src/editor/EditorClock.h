#pragma once

#include "state/MillisecondStamps.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace tonvik::editor
{
/** The longest window or guard the editor marks with a stamp. */
inline constexpr juce::uint32 longestStampWindowMs = 1000;

/** Whether a stamp lies ahead of `now`; a stamp of 0 means none. */
inline bool stampIsAhead (juce::uint32 now, juce::uint32 stamp) noexcept
{
    return tonvik::state::isBeforeStamp (now, stamp, longestStampWindowMs);
}

/** Moves `stamp` to `until` unless it already lies later; 0 is never stored. */
inline void raiseStamp (std::atomic<juce::uint32>& stamp, juce::uint32 now, juce::uint32 until) noexcept
{
    tonvik::state::raiseStamp (stamp, now, until, longestStampWindowMs);
}

/** Clears `stamp` once `now` has reached it, so an old stamp cannot look ahead after a wrap.
    Returns true while the stamp still lies ahead. */
inline bool stampStillAhead (std::atomic<juce::uint32>& stamp, juce::uint32 now) noexcept
{
    auto current = stamp.load();
    if (current == 0)
        return false;
    if (stampIsAhead (now, current))
        return true;
    stamp.compare_exchange_strong (current, 0);
    return false;
}
} // namespace tonvik::editor
