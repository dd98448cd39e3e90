#pragma once

#include <atomic>
#include <cstdint>

/** Stamps of the 32-bit millisecond counter, which wraps every 49.7 days; 0 means "none".
    A stamp marks the end of a short window, so it counts as ahead of "now" only by at most the
    window's length: an old stamp never seems ahead again once the counter has gone round. */
namespace tonvik::state
{
/** Whether `stamp` lies ahead of `now` by at most `withinMs`. */
inline bool isBeforeStamp (std::uint32_t now, std::uint32_t stamp, std::uint32_t withinMs) noexcept
{
    return stamp != 0 && (std::uint32_t) (stamp - now - 1u) < withinMs;
}

/** A stamp `delayMs` after `now`, never 0. */
inline std::uint32_t stampAfter (std::uint32_t now, std::uint32_t delayMs) noexcept
{
    const auto stamp = now + delayMs;
    return stamp != 0 ? stamp : 1u;
}

/** Moves `stamp` to `until` unless a later stamp, still ahead of `now`, is stored. */
inline void raiseStamp (std::atomic<std::uint32_t>& stamp, std::uint32_t now, std::uint32_t until,
                        std::uint32_t withinMs) noexcept
{
    if (until == 0)
        until = 1;
    auto current = stamp.load();
    while ((! isBeforeStamp (now, current, withinMs) || (std::int32_t) (until - current) > 0)
           && ! stamp.compare_exchange_weak (current, until))
    {
    }
}
} // namespace tonvik::state
