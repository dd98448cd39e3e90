#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace zelmora::rt
{
/** Keeps every message-thread callback out while held, from whichever thread: on the message
    thread (or a thread that already holds the framework's message-manager lock) it needs to do
    nothing; elsewhere it takes that lock, which parks the message thread between two callbacks.

    A message thread that has stopped dispatching is not waited for, and one that does not answer
    within `giveUpMs` (stuck, or waiting for the caller) is given up on: the caller then goes on
    without the exclusion rather than hang. */
class MessageThreadExclusion
{
public:
    MessageThreadExclusion() = default;
    ~MessageThreadExclusion() { release(); }

    static constexpr int giveUpMs = 5000;

    /** Returns once no callback runs on the message thread and none can start until release. */
    void acquire();
    void release() noexcept;

private:
    std::unique_ptr<juce::MessageManager::Lock> lock;
    bool excluded = false;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadExclusion)
};
} // namespace zelmora::rt
