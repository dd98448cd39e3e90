/*
 * Collects the paths an import will try. One collector serves all chosen entries, so duplicates
 * and the candidate limit are handled across folders and single files together. Sorting waits
 * until everything is gathered; a stopped run leaves a partial, unsorted list.
 */
#include "irlibrary/ImportCandidates.h"

#include "irlibrary/UserCabsState.h"

#include <unordered_set>

namespace tonvik::userir
{
namespace
{
class CandidateCollector
{
public:
    explicit CandidateCollector (ImportCandidates& outIn) : out (outIn) {}

    void add (const juce::String& path)
    {
        if (out.paths.size() >= ImportCandidates::maxCandidates)
        {
            out.cut = true;
            return;
        }
        if (seen.insert (path).second)
            out.paths.add (path);
    }

    bool scanFolder (const juce::File& folder, const std::function<bool()>& shouldStop)
    {
        if (! folderNamed)
        {
            // The first folder visited gives the name, even if nothing in it matches.
            out.firstFolderName = folder.getFileName();
            folderNamed = true;
        }

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        {
            if (shouldStop())
                return false;
            if (entry.isHidden())
                continue;
            const auto file = entry.getFile();
            if (file.hasFileExtension (irFileExtensions))
                add (file.getFullPathName());
        }

        out.folderScanned = true;
        return true;
    }

private:
    ImportCandidates& out;
    std::unordered_set<juce::String> seen;
    bool folderNamed = false;
};
} // namespace

bool gatherImportCandidates (const juce::Array<juce::File>& chosen,
                             const std::function<bool()>& shouldStop,
                             ImportCandidates& out)
{
    out = {};
    CandidateCollector collector (out);

    for (const auto& file : chosen)
    {
        if (shouldStop())
            return false;

        // A single existing file becomes the pick whatever its extension. A chosen path that does
        // not exist falls to the last branch and is judged by its extension alone.
        if (chosen.size() == 1 && file.exists() && ! file.isDirectory())
        {
            out.pickedPath = file.getFullPathName();
            if (! collector.scanFolder (file.getParentDirectory(), shouldStop))
                return false;
        }
        else if (file.isDirectory())
        {
            if (! collector.scanFolder (file, shouldStop))
                return false;
        }
        else if (file.hasFileExtension (irFileExtensions))
        {
            collector.add (file.getFullPathName());
        }
    }

    // Natural order puts "ir2" before "ir10".
    out.paths.sortNatural();

    // The folder scan misses the picked file when it is hidden, has another extension or comes
    // after the limit was reached. Appending it still lets it be tried, so the list can hold
    // maxCandidates + 1 paths.
    if (out.pickedPath.isNotEmpty() && ! out.paths.contains (out.pickedPath))
        out.paths.add (out.pickedPath);

    return true;
}
} // namespace tonvik::userir
