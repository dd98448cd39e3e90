/*
 * Runs queued jobs one at a time, in order of arrival, on a thread started by the first job. A
 * running job's entry stays at the front of the queue until the job has been destroyed, so an
 * empty queue means that no job is left. One mutex guards the queue and its flags.
 */
#include "irlibrary/SerialJobThread.h"

#include <stdexcept>

void (*SerialJobThread::whileWaitingForRunningJob)() = nullptr;

SerialJobThread::SerialJobThread (const juce::String& name) : juce::Thread (name)
{
}

SerialJobThread::~SerialJobThread()
{
    // run() returns only when the queue is empty, so the jobs are cancelled before stopping is
    // set.
    cancelAllAndWait();
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    changed.notify_all();
    waitForThreadToExit (-1);
}

void SerialJobThread::addJob (std::unique_ptr<juce::ThreadPoolJob> job)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // The thread starts with the first job, so an instance that never loads a user IR has none.
        if (! started)
        {
            if (! startThread())
                throw std::runtime_error ("cannot start the job thread");
            started = true;
        }
        jobs.push_back (std::move (job));
    }
    changed.notify_all();
}

void SerialJobThread::cancelAllAndWait()
{
    std::unique_lock<std::mutex> guard (lock);
    // The front entry is null while run() destroys a finished job outside the lock.
    for (auto& job : jobs)
        if (job != nullptr)
            job->signalJobShouldExit();

    // Jobs not yet started are deleted outside the lock.
    std::deque<std::unique_ptr<juce::ThreadPoolJob>> dropped;
    // Spares the front entry while it is running: of three jobs with one running, two are dropped.
    while (jobs.size() > (running ? 1u : 0u))
    {
        dropped.push_back (std::move (jobs.back()));
        jobs.pop_back();
    }

    // Waits for the running job to end, so a job must not call this itself.
    changed.wait (guard, [this]
    {
        if (jobs.empty())
            return true;
        // The hook runs with the lock held.
        if (whileWaitingForRunningJob != nullptr)
            whileWaitingForRunningJob();
        return false;
    });
    guard.unlock();
}

int SerialJobThread::getNumJobs() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) jobs.size();
}

void SerialJobThread::run()
{
    for (;;)
    {
        juce::ThreadPoolJob* job = nullptr;
        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [this] { return stopping || ! jobs.empty(); });
            if (jobs.empty())
                return;
            job = jobs.front().get();
            running = true;
        }

        // A job that throws counts as finished, and the queue goes on.
        try
        {
            job->runJob();
        }
        catch (...)
        {
        }

        std::unique_ptr<juce::ThreadPoolJob> finished;
        {
            const std::lock_guard<std::mutex> guard (lock);
            finished = std::move (jobs.front());
        }
        // Destroyed without the lock but before the entry is popped, so cancelAllAndWait cannot
        // return while the job still exists.
        finished.reset();
        {
            const std::lock_guard<std::mutex> guard (lock);
            jobs.pop_front();
            running = false;
        }
        changed.notify_all();
    }
}
