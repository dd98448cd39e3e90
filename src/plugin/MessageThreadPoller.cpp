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

void MessageThreadPoller::timerCallback()
{
    // Cleared before the run, so a request raised during the callback survives to the next tick.
    if (pending.exchange (false) && callback != nullptr)
        callback();
}
} // namespace zelmora::rt
