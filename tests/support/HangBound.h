#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tonvik::test
{
/** Wall-clock milliseconds that `work` takes. */
inline double millisecondsOf (const std::function<void()>& work)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    work();
    return juce::Time::getMillisecondCounterHiRes() - started;
}

/** The time past which a step hangs: far above what a control of the same work over harmless input,
    measured in the same process, took (`plainMs`). A busy machine slows both alike. */
inline double hangBound (double plainMs)
{
    return 2000.0 + 20.0 * plainMs;
}
} // namespace tonvik::test
