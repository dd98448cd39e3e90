#pragma once

#include "state/MillisecondClock.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace vik
{
/** Millisecond counter of the cab panel's animations; tests put their own in its place. */
using tonvik::MillisecondClock;
using tonvik::systemMillisecondClock;

/** Unsigned difference of two counter readings, so a wrapped counter still gives the elapsed time. */
inline juce::uint32 millisecondsBetween (juce::uint32 from, juce::uint32 to) noexcept
{
    return to - from;
}

/** A raw boolean parameter value that is present and on. */
inline bool rawIsOn (const std::atomic<float>* value)
{
    return value != nullptr && value->load() > 0.5f;
}

/** A colour with its alpha byte set from a 0..1 amount (0 at or below 0, 255 at or above 1). */
inline juce::Colour withAlphaAmount (juce::Colour colour, float amount)
{
    const auto alphaByte = amount <= 0.0f ? 0 : amount >= 1.0f ? 255 : juce::roundToInt (amount * 255.0f);
    return colour.withAlpha ((juce::uint8) alphaByte);
}
/** The fixed-seed generator of the panel's decoration (grain and cap sparkle): the same dots on every paint. */
struct DecorationRandom
{
    std::uint64_t state;

    std::uint64_t next() noexcept { return state = state * 25214903917ull + 11ull; }

    /** Bits 16 to 47 of a state as a fraction, below 1. */
    static float unit (std::uint64_t s) noexcept
    {
        return juce::jmin ((float) ((s >> 16) & 0xFFFFFFFFull) / 4294967296.0f, 0.99999988f);
    }
};
} // namespace vik
