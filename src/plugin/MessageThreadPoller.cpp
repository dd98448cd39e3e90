#include "plugin/MessageThreadPoller.h"

namespace zelmora::rt
{
MessageThreadPoller::MessageThreadPoller (std::function<void()> callbackToRun)
    : callback (std::move (callbackToRun))
{
}

MessageThreadPoller::~MessageThreadPoller()
{
    stopTimer();
    pending.store (false);
    callback = nullptr;
}

void MessageThreadPoller::start (int activeMs, int idleMs)
{
    quickMs = juce::jmax (1, activeMs);
    slowMs = juce::jmax (quickMs, idleMs);
    quietTicks = 0;
    startTimer (quickMs);
}

void MessageThreadPoller::wake()
{
    quietTicks = 0;
    if (quickMs > 0 && isTimerRunning() && getTimerInterval() != quickMs)
        startTimer (quickMs);
}

void MessageThreadPoller::request()
{
    pending.store (true);
    if (juce::MessageManager::existsAndIsCurrentThread())
        wake();
}

void MessageThreadPoller::timerCallback()
{
    // Cleared before the run, so a request raised during the callback survives to the next tick.
    if (pending.exchange (false))
    {
        wake();
        if (callback != nullptr)
            callback();
        return;
    }
    if (quickMs > 0 && getTimerInterval() == quickMs && ++quietTicks * quickMs >= 1000)
        startTimer (slowMs);
}
} // namespace zelmora::rt
