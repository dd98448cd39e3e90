/*
 * Runs a callback on the message thread for requests raised on any thread, with a timer that stops
 * when nothing is asked. A request sets a flag; if the poller sleeps, one requester wakes it,
 * directly on the message thread or else through a shared thread blocked on a semaphore. Each tick
 * then either serves the flag or goes back to sleep.
 */
#include "plugin/MessageThreadPoller.h"

#include <algorithm>

#if JUCE_MAC || JUCE_IOS
 #include <dispatch/dispatch.h>
#else
 #include <cerrno>
 #include <semaphore.h>
#endif

namespace zelmora::rt
{
#if JUCE_MAC || JUCE_IOS
struct MessageThreadWaker::Semaphore
{
    Semaphore() : handle (dispatch_semaphore_create (0)) {}
    ~Semaphore() { dispatch_release (handle); }
    void post() noexcept { dispatch_semaphore_signal (handle); }
    void wait() noexcept { dispatch_semaphore_wait (handle, DISPATCH_TIME_FOREVER); }
    dispatch_semaphore_t handle;
};
#else
struct MessageThreadWaker::Semaphore
{
    Semaphore() { sem_init (&handle, 0, 0); }
    ~Semaphore() { sem_destroy (&handle); }
    void post() noexcept { sem_post (&handle); }
    void wait() noexcept
    {
        // A signal handler can interrupt sem_wait, which then fails with EINTR without a post
        // having arrived, so the wait is taken up again.
        while (sem_wait (&handle) != 0 && errno == EINTR) {}
    }
    sem_t handle;
};
#endif

MessageThreadWaker::MessageThreadWaker()
    : semaphore (std::make_unique<Semaphore>())
{
    // Started in the body, once the semaphore, registry and flags that run() uses exist.
    thread = std::thread ([this] { run(); });
}

MessageThreadWaker::~MessageThreadWaker()
{
    // The flag goes before the post, so the woken thread sees it and leaves; without the post it
    // would stay blocked and the join would never return.
    quitting.store (true);
    semaphore->post();
    thread.join();
}

std::shared_ptr<MessageThreadWaker> MessageThreadWaker::shared()
{
    static std::mutex lock;
    // Weak, so that only the pollers keep the waker alive: the last one to go ends the thread, and
    // a later poller starts a new one.
    static std::weak_ptr<MessageThreadWaker> current;
    const std::lock_guard<std::mutex> scope (lock);
    auto waker = current.lock();
    if (waker == nullptr)
    {
        waker = std::make_shared<MessageThreadWaker>();
        current = waker;
    }
    return waker;
}

void MessageThreadWaker::add (MessageThreadPoller& poller)
{
    const std::lock_guard<std::mutex> scope (registryLock);
    if (std::find (pollers.begin(), pollers.end(), &poller) == pollers.end())
        pollers.push_back (&poller);
}

void MessageThreadWaker::remove (MessageThreadPoller& poller)
{
    // Once this returns the thread can no longer post to the poller.
    const std::lock_guard<std::mutex> scope (registryLock);
    pollers.erase (std::remove (pollers.begin(), pollers.end(), &poller), pollers.end());
}

void MessageThreadWaker::signal() noexcept
{
    semaphore->post();
}

void MessageThreadWaker::run()
{
    juce::Thread::setCurrentThreadName ("Tonvik waker");
    for (;;)
    {
        semaphore->wait();
        if (quitting.load())
            return;
        wakeCount.fetch_add (1);
        // Held while posting, which makes remove() wait for a round in progress. One round serves
        // all flags set so far, so the surplus posts of other requesters just find nothing to do.
        const std::lock_guard<std::mutex> scope (registryLock);
        for (auto* poller : pollers)
            if (poller->wakeRequested.exchange (false))
                poller->triggerAsyncUpdate();
    }
}

//==============================================================================
MessageThreadPoller::MessageThreadPoller (std::function<void()> callbackToRun)
    : callback (std::move (callbackToRun)), waker (MessageThreadWaker::shared())
{
}

MessageThreadPoller::~MessageThreadPoller()
{
    stop();
    callback = nullptr;
}

void MessageThreadPoller::start (int periodMs)
{
    tickMs = juce::jmax (1, periodMs);
    waker->add (*this);
    started.store (true);
    awake.store (true);
    startTimer (tickMs);
}

void MessageThreadPoller::stop()
{
    // The order matters: awake set to true turns later requests away early, and remove() ends the
    // waker's posting. Only then can cancelPendingUpdate withdraw the last message without another
    // following it.
    started.store (false);
    awake.store (true);
    waker->remove (*this);
    stopTimer();
    cancelPendingUpdate();
    pending.store (false);
}

void MessageThreadPoller::request() noexcept
{
    pending.store (true);
    // Two threads may both read false here, but only the first exchange returns false, so one
    // wakes the poller and the other returns. Setting pending before reading awake mirrors
    // sleepUnlessRequested, which clears awake before reading pending: at least one side sees the
    // other.
    if (awake.load() || awake.exchange (true))
        return;

    // Asleep, and this request is the one that wakes it.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (started.load())
            triggerAsyncUpdate();
        return;
    }
    wakeRequested.store (true);
    waker->signal();
}

void MessageThreadPoller::handleAsyncUpdate()
{
    if (started.load())
        timerCallback();
}

void MessageThreadPoller::timerCallback()
{
    // Cleared before the run, so a request raised during the callback survives to the next tick.
    if (pending.exchange (false))
    {
        // After a wake the timer is still stopped. It restarts before the callback, so a callback
        // that calls stop() leaves it stopped.
        if (started.load() && ! isTimerRunning())
            startTimer (tickMs);
        if (callback != nullptr)
            callback();
        return;
    }
    sleepUnlessRequested();
}

void MessageThreadPoller::sleepUnlessRequested()
{
    stopTimer();
    if (beforeFallingAsleep != nullptr)
        beforeFallingAsleep();
    awake.store (false);
    // A requester that saw the poller awake just before has not woken it: look once more.
    if (pending.load() && ! awake.exchange (true) && started.load())
        triggerAsyncUpdate();
}
} // namespace zelmora::rt
