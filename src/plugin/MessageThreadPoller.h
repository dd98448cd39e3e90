#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zelmora::rt
{
class MessageThreadWaker;

/** Carries a request from any thread (the audio thread included) to the message
    thread without a lock, an allocation or a message post on the requesting side:
    `request` sets `pending`, and the next tick that finds it set clears it and runs
    `callback` once.
    Nothing ticks while nothing is asked. A request to a sleeping poller wakes it: on
    the message thread with a posted message, from any other thread through the
    process's one waker thread (a semaphore post, wait-free for the requester), which
    posts the message. A woken poller runs the callback at once and then ticks every
    period while requests keep coming; the first tick that finds none puts it to sleep. */
class MessageThreadPoller final : public juce::Timer,
                                  private juce::AsyncUpdater
{
public:
    explicit MessageThreadPoller (std::function<void()> callbackToRun);
    ~MessageThreadPoller() override;

    /** Message thread: from now on requests are served, ticking every `periodMs` while awake. */
    void start (int periodMs);
    /** Message thread: no callback runs after this returns, whatever is requested. */
    void stop();

    /** Any thread: one run of the callback, at the latest at the next tick. */
    void request() noexcept;

    /** A tick: runs the callback when a request waits, else sleeps until the next one. */
    void timerCallback() override;

    /** False while the poller sleeps: no timer runs and the next request wakes it. */
    bool isAwake() const noexcept { return awake.load(); }

    std::atomic<bool> pending { false };

    /** Tests only: runs in a tick that is putting the poller to sleep, after the tick found no
        request and before the poller counts as asleep. */
    std::function<void()> beforeFallingAsleep;

private:
    friend class MessageThreadWaker;

    void handleAsyncUpdate() override;
    void sleepUnlessRequested();

    std::function<void()> callback;
    std::shared_ptr<MessageThreadWaker> waker;
    // True before start, so that requests to a poller that never started wake nothing.
    std::atomic<bool> awake { true };
    std::atomic<bool> started { false };
    std::atomic<bool> wakeRequested { false };
    int tickMs = 16;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadPoller)
};

/** The process's one thread that wakes sleeping pollers for requesters off the message
    thread. It blocks on a semaphore and lives while any poller does. */
class MessageThreadWaker
{
public:
    MessageThreadWaker();
    ~MessageThreadWaker();

    static std::shared_ptr<MessageThreadWaker> shared();

    void add (MessageThreadPoller&);
    void remove (MessageThreadPoller&);

    /** Any thread, wait-free: wakes the thread, which wakes every poller that asked. */
    void signal() noexcept;

    /** The times the thread has woken since it started (for tests). */
    int getWakeCount() const noexcept { return wakeCount.load(); }

private:
    struct Semaphore;
    void run();

    std::unique_ptr<Semaphore> semaphore;
    std::mutex registryLock;
    std::vector<MessageThreadPoller*> pollers;
    std::atomic<bool> quitting { false };
    std::atomic<int> wakeCount { 0 };
    std::thread thread;
};
} // namespace zelmora::rt
