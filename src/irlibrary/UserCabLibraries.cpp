#include "irlibrary/UserCabLibraries.h"

#include <juce_data_structures/juce_data_structures.h>

class UserCabLibraries::Job final : public juce::ThreadPoolJob
{
public:
    Job (UserCabLibraries& ownerIn, std::function<void (juce::ThreadPoolJob&)> bodyIn)
        : juce::ThreadPoolJob ("tonvik user IRs"), owner (ownerIn), body (std::move (bodyIn)) {}

    JobStatus runJob() override
    {
        try
        {
            body (*this);
        }
        catch (...)
        {
            owner.jobFailed.store (true);
        }
        return jobHasFinished;
    }

private:
    UserCabLibraries& owner;
    std::function<void (juce::ThreadPoolJob&)> body;
};

UserCabLibraries::UserCabLibraries() = default;

UserCabLibraries::~UserCabLibraries()
{
    shutdown();
}

void UserCabLibraries::shutdown()
{
    {
        const juce::ScopedLock sl (lock);
        shuttingDown.store (true);
    }
    pool.removeAllJobs (true, -1);

    const juce::ScopedLock sl (lock);
    onSelectionChanged = nullptr;
    onResultsReady = nullptr;
    onUserCabsChanged = nullptr;
    onCabReverted = nullptr;
}

void UserCabLibraries::submitJob (std::function<void (juce::ThreadPoolJob&)> body)
{
    // Checked and queued under the lock, so no job can slip in after shutdown began.
    const juce::ScopedLock sl (lock);
    if (shuttingDown.load())
        return;
    pool.addJob (new Job (*this, std::move (body)), true);
}

void UserCabLibraries::applyPendingResults()
{
}

juce::String UserCabLibraries::createBaselineText() const
{
    return juce::ValueTree ("USER_CABS").toXmlString();
}
