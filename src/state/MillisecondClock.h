#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tonvik
{
/** A source of the 32-bit millisecond counter; tests put their own in place of the system's. */
using MillisecondClock = std::function<juce::uint32()>;

inline MillisecondClock systemMillisecondClock()
{
    return [] { return juce::Time::getMillisecondCounter(); };
}
} // namespace tonvik
