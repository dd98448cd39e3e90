/*
 * Waits on a detached helper thread until the pool has no jobs, then deletes it there.
 */
#include "irlibrary/UserCabJobLink.h"

#include <thread>

void releasePoolWhenIdle (std::unique_ptr<juce::ThreadPool> pool)
{
    if (pool == nullptr)
        return;

    std::thread ([p = std::move (pool)]() mutable
    {
        while (p->getNumJobs() > 0)
            juce::Thread::sleep (50);
        p.reset();
    }).detach();
}
