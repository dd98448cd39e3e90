#pragma once

#include "irlibrary/UserCabJobLink.h"
#include "irlibrary/UserIRJobs.h"

/** The job bodies' view of UserCabLibraries, reached through the shared link from the
    job thread. With the owner gone every check says stop and nothing is stored. */
class LibraryJobHost final : public tonvik::userir::JobHost
{
public:
    LibraryJobHost (std::shared_ptr<UserCabJobLink> link, juce::ThreadPoolJob& job);

    bool shouldStop (int cabIndex, uint64_t generation) override;
    bool setProgress (int cabIndex, uint64_t generation, float fraction) override;
    bool storeResult (int cabIndex, uint64_t generation, bool fromImport, tonvik::userir::CabOutcome&& outcome) override;
    void resultsReady() override;

private:
    std::shared_ptr<UserCabJobLink> link;
    juce::ThreadPoolJob& job;
};
