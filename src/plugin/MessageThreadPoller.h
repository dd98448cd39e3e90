#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace zelmora::rt
{
/** Carries a request from any thread (the audio thread included) to the message
    thread without a lock, an allocation or a posted message: the requester sets
    `pending`; every timer tick that finds it set clears it and runs `callback` once. */
class MessageThreadPoller final : public juce::Timer
{
public:
    explicit MessageThreadPoller (std::function<void()> callbackToRun);
    ~MessageThreadPoller() override;

    void timerCallback() override;

    std::atomic<bool> pending { false };

private:
    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadPoller)
};
} // namespace zelmora::rt
