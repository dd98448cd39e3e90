#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace tonvik::editor
{
/** The millisecond counter wraps every 49.7 days, so stamps compare by signed difference.
    A stamp of 0 means none. */
inline bool stampIsAhead (juce::uint32 now, juce::uint32 stamp) noexcept
{
    return stamp != 0 && (int32_t) (now - stamp) < 0;
}

/** Moves `stamp` to `until` unless it already lies later; 0 is never stored. */
inline void raiseStamp (std::atomic<juce::uint32>& stamp, juce::uint32 now, juce::uint32 until) noexcept
{
    if (until == 0)
        until = 1;
    auto current = stamp.load();
    while (! (current != 0 && stampIsAhead (now, current) && (int32_t) (current - until) >= 0)
           && ! stamp.compare_exchange_weak (current, until))
    {
    }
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
