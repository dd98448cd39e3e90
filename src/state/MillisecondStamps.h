#pragma once

#include <cstdint>

/** Stamps of the 32-bit millisecond counter, which wraps every 49.7 days. They are compared by
    their signed difference, valid while the two lie less than 24.8 days apart; 0 means "none". */
namespace tonvik::state
{
/** Whether `now` lies before `stamp`; a stamp of 0 never lies ahead. */
inline bool isBeforeStamp (std::uint32_t now, std::uint32_t stamp) noexcept
{
    return stamp != 0 && (std::int32_t) (now - stamp) < 0;
}

/** A stamp `delayMs` after `now`, never 0. */
inline std::uint32_t stampAfter (std::uint32_t now, std::uint32_t delayMs) noexcept
{
    const auto stamp = now + delayMs;
    return stamp != 0 ? stamp : 1u;
}

/** Whether `candidate` is a later stamp than `stored` (any stamp is later than none). */
inline bool isLaterStamp (std::uint32_t candidate, std::uint32_t stored) noexcept
{
    return stored == 0 || (std::int32_t) (candidate - stored) > 0;
}
} // namespace tonvik::state
