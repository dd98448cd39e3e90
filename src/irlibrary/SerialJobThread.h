#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

/** Runs jobs one after another on a thread of its own, started by the first job.
    Nothing here ever kills the thread: cancelling signals the jobs
    (ThreadPoolJob::shouldExit) and waits, with no time limit, for the running one to
    return, so the jobs must look at their flag often. */
class SerialJobThread : private juce::Thread
{
public:
    explicit SerialJobThread (const juce::String& name);

    /** Cancels every job, then waits for the thread to end. */
    ~SerialJobThread() override;

    /** Runs `job` after those queued before it, then deletes it. */
    void addJob (std::unique_ptr<juce::ThreadPoolJob> job);

    /** Signals every job to exit, drops those not yet started and waits until the running
        one has returned. */
    void cancelAllAndWait();

    /** Jobs queued or running. */
    int getNumJobs() const;

    /** Tests only: called by cancelAllAndWait, under its lock, each time it finds that the
        running job has not returned yet. */
    static void (*whileWaitingForRunningJob)();

private:
    void run() override;

    mutable std::mutex lock;
    std::condition_variable changed;
    // The front one runs while `running`; it stays in the queue, empty, while it is deleted.
    std::deque<std::unique_ptr<juce::ThreadPoolJob>> jobs;
    bool running = false;
    bool stopping = false;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (SerialJobThread)
};
