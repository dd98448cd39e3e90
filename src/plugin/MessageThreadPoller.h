#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace zelmora::rt
{
/** Carries a request from any thread (the audio thread included) to the message
    thread without a lock, an allocation or a posted message: the requester sets
    `pending`; every timer tick that finds it set clears it and runs `callback` once.
    Started with `start`, it polls every `activeMs` while requests come and slows to
    `idleMs` after a second without one; `wake` (message thread) makes it quick again. */
class MessageThreadPoller final : public juce::Timer
{
public:
    explicit MessageThreadPoller (std::function<void()> callbackToRun);
    ~MessageThreadPoller() override;

    void start (int activeMs, int idleMs);
    /** Message thread: polls at the quick rate again at once. */
    void wake();
    /** Sets `pending` and, on the message thread, polls at the quick rate at once. */
    void request();

    void timerCallback() override;

    std::atomic<bool> pending { false };

private:
    std::function<void()> callback;
    int quickMs = 0, slowMs = 0;
    int quietTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadPoller)
};
} // namespace zelmora::rt
