#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace tonvik::test
{
/** Runs the JUCE message loop until `done` returns true or `timeoutMs` passes; true when done.
    The default is far above what a busy machine needs: it only decides how long a failure takes. */
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** Runs the message loop for a fixed time. */
inline void pumpMessagesFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace tonvik::test
