#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class UserCabLibraries;

/** The only way a job reaches the libraries that started it. Jobs share ownership of
    the link, not of the libraries: once shutdown has detached it, whatever a job still
    does finds no owner, and can never touch a destroyed object. */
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
