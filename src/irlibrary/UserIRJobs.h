#pragma once

#include "irlibrary/UserCabsState.h"
#include "irlibrary/UserIRBank.h"

#include <array>
#include <cstdint>

namespace tonvik::userir
{
/** What a job hands over for one cab. */
struct CabOutcome
{
    bool ok = false;
    bool revertedToFactory = false;
    juce::StringArray paths;
    int selected = 0;
    CabCore::UserIRBank::IRList irs;  // entry i belongs to paths[i]
    juce::String message;
};

/** What the job bodies need from the libraries' owner. Every call that names a
    generation compares it with the cab's current one under the owner's lock. */
class JobHost
{
public:
    virtual ~JobHost() = default;

    /** The job should exit, the owner is shutting down, or the cab's generation moved on. */
    virtual bool shouldStop (int cabIndex, uint64_t generation) = 0;

    /** Stores the cab's load progress; false (nothing stored) when the generation moved on. */
    virtual bool setProgress (int cabIndex, uint64_t generation, float fraction) = 0;

    /** Makes the outcome the cab's pending result unless the job should stop; true when stored. */
    virtual bool storeResult (int cabIndex, uint64_t generation, bool fromImport, CabOutcome&& outcome) = 0;

    /** Tells the owner that results may be waiting. */
    virtual void resultsReady() = 0;
};

/** Imports the chosen files and folders into one cab. Stores nothing when stopped. */
void runImportJob (JobHost& host, int cabIndex, uint64_t generation, const juce::Array<juce::File>& chosen);

/** Reloads both cabs' libraries from disk, cab 1 stored before cab 2 is read, then
    calls resultsReady once in every case. */
void runRestoreJob (JobHost& host, const std::array<CabPaths, 2>& libraries,
                    const std::array<uint64_t, 2>& generations);
} // namespace tonvik::userir
