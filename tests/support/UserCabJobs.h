#pragma once

#include "plugin/TonvikAudioProcessor.h"

#include <gtest/gtest.h>

namespace tonvik::test
{
/** Waits for the processor's user-IR jobs, then runs its update as its timers would. */
inline void settleUserCabJobs (TonvikAudioProcessor& p)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (p.userCabs.getNumJobs() > 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
    ASSERT_EQ (p.userCabs.getNumJobs(), 0);
    p.timerCallback();
    p.handleAsyncUpdate();
}
} // namespace tonvik::test
