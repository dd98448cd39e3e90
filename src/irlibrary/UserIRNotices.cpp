/*
 * Builds the texts shown after an IR import or a session restore, and bounds the queue they wait
 * in. SkipStats gathers the failures of an import through record; composeImportNotice then reads
 * the finished report, joining a limit sentence and a skip summary on success, or choosing one
 * failure text otherwise. composeRestoreNotice does the same for files a session could not reload.
 * Both return an empty string when there is nothing to tell. The functions keep no state between
 * calls and work from their arguments.
 */
#include "irlibrary/UserIRNotices.h"

#include "resources/FactoryIRs.h"

namespace tonvik::userir
{
juce::String formatCount (int n)
{
    const auto digits = juce::String (n);
    juce::String result;
    const auto length = digits.length();

    for (int i = 0; i < length; ++i)
    {
        // The comma goes in where a multiple of three digits is left: for 1000 the length is 4,
        // and i = 1 leaves 3. The test for i > 0 keeps "100" from starting with a comma. A minus
        // sign would count as a digit, so n should not be negative.
        if (i > 0 && (length - i) % 3 == 0)
            result << ',';
        result << digits[i];
    }
    return result;
}

juce::String cabLabelFor (int cabIndex)
{
    return "CAB " + juce::String (cabIndex == 1 ? 2 : 1);
}

juce::String skipReasonText (int code, const juce::String& cabLabel)
{
    switch (code)
    {
        case irNotWavOrAiff:       return "not a WAV or AIFF file";
        case irLargerThan4MB:      return "larger than 4 MB";
        case irLongerThan3Seconds: return "longer than 3 seconds";
        case irUnreadable:         return "not a readable mono or stereo WAV/AIFF";
        case irSilent:             return "silent";
        case irNoRoomInCab:        return "no room left in " + cabLabel + "'s 128 MB of IR memory";
        case irPathTooLong:        return "path longer than " + formatCount (maxPathLength) + " characters";
        default:                   return "unknown problem";
    }
}

juce::String getFactoryCabName (int n)
{
    const auto& irs = getFactoryIRs();
    if (irs.empty())
        return "Zlm Cab 1";
    // The empty check has to come first, since the upper limit would otherwise be 0. With four
    // entries, n = 10 gives the fourth one.
    const auto index = juce::jlimit (1, (int) irs.size(), n);
    return irs[(size_t) index - 1].name;
}

void SkipStats::record (int code, const juce::String& fileName)
{
    // Zero means that nothing was recorded yet. composeImportNotice gives this code as the reason
    // for a failed picked file, so that failure has to be recorded before the others.
    if (firstCode == 0)
        firstCode = code;
    // A code outside the known range is left out of the counts, and so out of total(), but its
    // file name can still be listed.
    if (code > 0 && code < numIRLoadErrorCodes)
        ++count[(size_t) code];
    if (failedNames.size() < maxNamesListed)
        failedNames.add (fileName);
}

int SkipStats::total() const noexcept
{
    int sum = 0;
    for (auto c : count)
        sum += c;
    return sum;
}

juce::String describeSkips (const SkipStats& stats, const juce::String& cabLabel)
{
    juce::StringArray parts;
    // This list sets the order of the reasons. A code missing here would be counted in the total
    // without its reason being named.
    for (auto code : { irLongerThan3Seconds, irLargerThan4MB, irUnreadable, irNotWavOrAiff,
                       irSilent, irNoRoomInCab, irPathTooLong })
    {
        const auto n = stats.count[(size_t) code];
        if (n > 0)
            parts.add (formatCount (n) + " " + skipReasonText (code, cabLabel));
    }

    const auto total = stats.total();
    return formatCount (total) + (total == 1 ? " file was" : " files were") + " skipped: "
         + parts.joinIntoString (", ") + "."
         + " (" + stats.failedNames.joinIntoString (", ")
         + (total > stats.failedNames.size() ? ", ..." : "") + ")";
}

namespace
{
const juce::String quote ("\"");

juce::String limitNotice (const ImportReport& r, const juce::String& cab)
{
    // The empty result tells composeImportNotice that no limit was met.
    if (r.skippedForLimit == 0 && ! r.candidatesCut)
        return {};

    // A cut candidate list gives no full total to quote, so "of N" is dropped.
    const auto ofText = r.candidatesCut ? juce::String() : " of " + formatCount (r.numCandidates);
    juce::String text;

    // Positions count from 0. With 100 IRs loaded, a picked file at position 99 is among the first
    // 100, while one at 100 was loaded out of order, beside the first 99 others.
    if (r.hasPicked && r.pickedPosition >= r.numLoaded)
        text << "Loaded " << formatCount (r.numLoaded) << ofText << " IRs into " << cab << ": "
             << quote << r.pickedName << quote << " and the first " << formatCount (r.numLoaded - 1)
             << " others in alphabetical order. ";
    else
        text << "Loaded the first " << formatCount (r.numLoaded) << ofText << " IRs into " << cab
             << " (alphabetical order). ";

    return text + cab + " holds up to " + formatCount (maxIRsPerCab) + " IRs.";
}
} // namespace

juce::String composeImportNotice (const ImportReport& r, int cabIndex)
{
    const auto cab = cabLabelFor (cabIndex);
    const auto unchanged = cab + " is unchanged.";

    if (r.succeeded())
    {
        auto text = limitNotice (r, cab);
        if (r.skips.total() > 0)
        {
            if (text.isEmpty())
                text = "Loaded " + formatCount (r.numLoaded) + " IRs into " + cab + ".";
            text << "\n\n" << describeSkips (r.skips, cab);
        }
        return text;
    }

    // This can be reached with IRs loaded, because succeeded() is false whenever the picked file
    // failed.
    if (r.pickedFailed)
        return quote + r.pickedName + quote + " couldn't be loaded: "
             + skipReasonText (r.skips.firstCode, cab) + ". " + unchanged;

    if (r.numCandidates > 0)
        return "None of the " + formatCount (r.numCandidates) + " files could be loaded into " + cab + ".\n\n"
             + describeSkips (r.skips, cab) + "\n\n" + unchanged;

    if (r.folderScanned)
        return "No IRs found in " + quote + r.firstFolderName + quote
             + ". tonvik reads WAV and AIFF files up to 3 seconds and 4 MB, directly inside the folder you choose"
               " (subfolders are not read). " + unchanged;

    return "These files aren't WAV or AIFF. tonvik reads WAV and AIFF files up to 3 seconds and 4 MB. " + unchanged;
}

juce::String composeRestoreNotice (const RestoreReport& r, int cabIndex)
{
    const auto k = r.missing + r.unreadable;
    if (k < 1)
        return {};

    juce::String text;
    text << formatCount (k) << (k == 1 ? " IR" : " IRs") << " from this session " << (k == 1 ? "is" : "are")
         << (r.unreadable > 0 ? " missing or can't be read" : " missing on this computer")
         << " (e.g. " << quote << r.firstFailedName << quote << "). " << cabLabelFor (cabIndex);

    // Cab index 0 goes back to factory IR 1 and index 1 to factory IR 10, or to the last one in a
    // shorter catalogue.
    if (r.selectedGone)
        text << " is back on " << getFactoryCabName (cabIndex == 1 ? 10 : 1) << ".";
    else
        text << " keeps the IRs that were found.";

    return text;
}

void queueNotice (juce::StringArray& queue, const juce::String& notice, int maxQueued)
{
    queue.add (notice);
    // The newest notice is at the end, so the surplus is cut from the front: a ninth notice with a
    // limit of 8 removes the first.
    if (queue.size() > maxQueued)
        queue.removeRange (0, queue.size() - maxQueued);
}
} // namespace tonvik::userir
