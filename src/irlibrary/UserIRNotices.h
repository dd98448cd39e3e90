#pragma once

#include "irlibrary/IRFileLoader.h"
#include "irlibrary/UserCabsState.h"

#include <juce_core/juce_core.h>

#include <array>

namespace tonvik::userir
{
/** Decimal text with "," between groups of three digits: 1000 -> "1,000". */
juce::String formatCount (int n);

/** "CAB 1" or "CAB 2" for cab index 0 or 1. */
juce::String cabLabelFor (int cabIndex);

/** The reason shown for a skipped file, e.g. "longer than 3 seconds". */
juce::String skipReasonText (int code, const juce::String& cabLabel);

/** Display name of factory IR n (1-based), clamped to the catalogue; "Zlm Cab 1" when
    the catalogue is empty. */
juce::String getFactoryCabName (int n);

/** The failures of one import: counts per code, the first few names, the first code. */
struct SkipStats
{
    static constexpr int maxNamesListed = 5;

    std::array<int, numIRLoadErrorCodes> count {};
    juce::StringArray failedNames;
    int firstCode = 0;

    void record (int code, const juce::String& fileName);
    int total() const noexcept;
};

/** "3 files were skipped: 2 longer than 3 seconds, 1 silent. (a.wav, b.wav, c.wav)" */
juce::String describeSkips (const SkipStats& stats, const juce::String& cabLabel);

/** What an import found and did, for its notice. */
struct ImportReport
{
    int numLoaded = 0;
    int numCandidates = 0;
    int skippedForLimit = 0;
    bool candidatesCut = false;
    bool hasPicked = false;
    bool pickedFailed = false;
    int pickedPosition = -1;       // in the sorted candidates
    juce::String pickedName;       // with extension
    bool folderScanned = false;
    juce::String firstFolderName;
    SkipStats skips;

    bool succeeded() const noexcept { return numLoaded > 0 && ! pickedFailed; }
};

/** The notice of an import; empty for a clean import. */
juce::String composeImportNotice (const ImportReport& report, int cabIndex);

/** What a restore could not reload for one cab. */
struct RestoreReport
{
    int missing = 0;
    int unreadable = 0;
    juce::String firstFailedName;
    bool selectedGone = false;
};

/** The notice of a restore; empty when every file reloaded. */
juce::String composeRestoreNotice (const RestoreReport& report, int cabIndex);

/** Appends a notice, dropping the oldest beyond `maxQueued`, so a host that restores
    state again and again with no editor to read the queue cannot grow it. */
void queueNotice (juce::StringArray& queue, const juce::String& notice, int maxQueued = 8);
} // namespace tonvik::userir
