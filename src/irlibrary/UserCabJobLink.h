#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class UserCabLibraries;

/** The only way a pool job reaches the libraries that started it. Jobs share
    ownership of the link, not of the libraries: once shutdown has detached it, a job
    that outlived the bounded shutdown wait finds no owner and stops, and can never
    touch a destroyed object. */
class UserCabJobLink
{
public:
    explicit UserCabJobLink (UserCabLibraries& ownerIn) : owner (&ownerIn) {}

    /** Runs `fn` with the owner while it is attached; false when it is gone. The
        owner cannot be detached while `fn` runs, so keep `fn` short. */
    template <typename Fn>
    bool withOwner (Fn&& fn)
    {
        const juce::ScopedLock sl (lock);
        if (owner == nullptr)
            return false;
        fn (*owner);
        return true;
    }

    /** Waits for a running withOwner call to end, then cuts the link for good. */
    void detach()
    {
        const juce::ScopedLock sl (lock);
        owner = nullptr;
    }

private:
    juce::CriticalSection lock;
    UserCabLibraries* owner;

    JUCE_DECLARE_NON_COPYABLE (UserCabJobLink)
};

/** Deletes a pool whose job is still running (stuck in a file read, say) once that
    job has ended, from a detached thread, instead of killing the job's thread. */
void releasePoolWhenIdle (std::unique_ptr<juce::ThreadPool> pool);
