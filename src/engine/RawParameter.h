#pragma once

#include <atomic>
#include <cmath>

namespace tonvik::dsp
{
/** Reads a raw parameter value; a missing parameter or a non-finite value reads as `fallback`. */
inline float readRaw (const std::atomic<float>* value, float fallback) noexcept
{
    if (value == nullptr)
        return fallback;

    const auto v = value->load (std::memory_order_relaxed);
    return std::isfinite (v) ? v : fallback;
}

/** True when a switch parameter is on (above 0.5); a missing one reads as `fallback`. */
inline bool readSwitch (const std::atomic<float>* value, bool fallback) noexcept
{
    return readRaw (value, fallback ? 1.0f : 0.0f) > 0.5f;
}
} // namespace tonvik::dsp
