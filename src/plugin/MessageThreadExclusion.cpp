/*
 * Holds the message thread still for a caller on another thread by taking JUCE's message-manager
 * lock. acquire starts a helper thread that aborts the attempt at the time limit, and joins it
 * before returning; release gives the lock back.
 */
#include "plugin/MessageThreadExclusion.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zelmora::rt
{
void MessageThreadExclusion::acquire()
{
    if (excluded)
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager())
    {
        // No lock is held in this case, so release only clears the flag.
        excluded = true;
        return;
    }

    lock = std::make_unique<juce::MessageManager::Lock>();

    // A watchdog abandons the attempt after giveUpMs; a message thread that has stopped
    // dispatching refuses the lock's message at once.
    std::mutex settleLock;
    std::condition_variable settleChanged;
    bool settled = false;
    std::thread watchdog;
    try
    {
        watchdog = std::thread ([&]
        {
            std::unique_lock<std::mutex> guard (settleLock);
            if (! settleChanged.wait_for (guard, std::chrono::milliseconds (giveUpMs), [&] { return settled; }))
                lock->abort();
        });
    }
    catch (...)
    {
    }

    excluded = lock->tryEnter();

    if (watchdog.joinable())
    {
        {
            // Set under the mutex, so the watchdog cannot miss it between testing the flag and
            // waiting. The join must follow, since the lambda refers to these locals.
            const std::lock_guard<std::mutex> guard (settleLock);
            settled = true;
        }
        settleChanged.notify_all();
        watchdog.join();
    }

    if (! excluded)
        lock.reset();
}

void MessageThreadExclusion::release() noexcept
{
    lock.reset();
    excluded = false;
}
} // namespace zelmora::rt
