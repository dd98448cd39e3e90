/*
 * Lists presets by name, sorts them and answers questions about names by text work alone. A disk
 * scan runs from buildPresetRows through collectPresetNames, which filters the files found, to
 * presetRowsFromNames. factoryPresetRows enters at that last step with names already known, so
 * both lists follow the same order. The remaining functions take names or finished rows and keep
 * nothing between calls.
 */
#include "presetui/PresetList.h"

#include "presetui/PresetTreeWalk.h"
#include "state/PresetManager.h"
#include "state/PresetPaths.h"

#include <algorithm>

namespace tonvik::presetui
{
namespace
{
const juce::String extension (".zlm");
const juce::String factoryDefault ("Factory/Default");

bool isHexDigits (const juce::String& text)
{
    // containsOnly also accepts an empty text, so emptiness is ruled out first.
    return text.isNotEmpty() && text.containsOnly ("0123456789abcdefABCDEF");
}
} // namespace

bool presetNameLess (const juce::String& a, const juce::String& b)
{
    const auto order = a.toLowerCase().compareNatural (b.toLowerCase(), false);
    if (order != 0)
        return order < 0;
    // "Lead" and "lead" tie above. Settling the tie by exact text leaves only identical names
    // equal, and presetRowsFromNames relies on that to bring duplicates side by side.
    return a.compare (b) < 0;
}

bool isTemporaryLeftover (const juce::File& file)
{
    const auto name = file.getFileName();
    if (! name.startsWithChar ('.') || ! name.endsWith (extension))
        return false;

    const auto stem = name.dropLastCharacters (extension.length());
    // The last marker counts, since a preset's own name may contain "_temp". For
    // ".Crunch_temp1a2b.zlm" the stem is ".Crunch_temp1a2b", the marker is at 7, and the text from
    // 12 on, "1a2b", must be hex digits.
    const auto marker = stem.lastIndexOf ("_temp");
    return marker > 0 && isHexDigits (stem.substring (marker + 5));
}

void collectPresetNames (const juce::File& folder, const juce::File& base, const PresetManager& manager,
                         std::vector<juce::String>& names, const PresetScanLimits& limits,
                         const std::function<bool()>& shouldStop)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return;

    std::vector<juce::File> files;
    collectPresetFiles (folder, limits, shouldStop, files);

    for (const auto& file : files)
    {
        if (isTemporaryLeftover (file))
            continue;

        // Relative paths use the platform's separator while preset names use "/":
        // "User\Live\Crunch.zlm" becomes "User/Live/Crunch" once the extension is dropped.
        auto name = file.getRelativePathFrom (base).replaceCharacter ('\\', '/');
        if (name.endsWith (extension))
            name = name.dropLastCharacters (extension.length());

        // A name that would load, overwrite or delete another file is not offered at all.
        if (manager.resolvePresetFile (name) == file)
            names.push_back (name);
    }
}

std::vector<PresetRow> presetRowsFromNames (std::vector<juce::String> names)
{
    std::sort (names.begin(), names.end(), presetNameLess);
    // std::unique removes neighbours only, so the sort has to come first. Names differing in
    // letter case stay separate rows.
    names.erase (std::unique (names.begin(), names.end(),
                              [] (const juce::String& a, const juce::String& b) { return a == b; }),
                 names.end());

    std::vector<PresetRow> rows;
    rows.reserve (names.size());
    for (const auto& name : names)
        rows.push_back ({ name, name });
    return rows;
}

std::vector<PresetRow> buildPresetRows (const PresetManager& manager, const PresetScanLimits& limits,
                                        const std::function<bool()>& shouldStop)
{
    std::vector<juce::String> names;
    // The root is both the searched folder and the base, so names start with the first folder
    // below it.
    collectPresetNames (manager.getPresetRoot(), manager.getPresetRoot(), manager, names, limits, shouldStop);
    return presetRowsFromNames (std::move (names));
}

std::vector<PresetRow> factoryPresetRows()
{
    std::vector<juce::String> names;
    // The extension is dropped here as in the disk scan, so the same preset has the same name in
    // both lists.
    for (const auto& entry : state::factoryPresetList())
        names.push_back (entry.presetPath.endsWith (extension) ? entry.presetPath.dropLastCharacters (extension.length())
                                                               : entry.presetPath);
    return presetRowsFromNames (std::move (names));
}

juce::String defaultPresetChoice (const std::vector<PresetRow>& rows)
{
    // The wanted names form the outer loop, so a "Default" row standing earlier cannot win over
    // "Factory/Default".
    for (const auto* wanted : { "Factory/Default", "Default" })
        for (const auto& row : rows)
            if (row.path.equalsIgnoreCase (wanted))
                return row.path;

    return rows.empty() ? factoryDefault : rows.front().path;
}

bool splitPresetPath (const juce::String& name, juce::String& folder, juce::String& leaf)
{
    const auto first = name.indexOfChar ('/');
    // Refuses a name with no slash, a leading slash, or its first slash at the very end, before
    // the outputs are written.
    if (first <= 0 || first == name.length() - 1)
        return false;

    folder = name.substring (0, first);
    // Folders in between are dropped: "User/Live/Crunch" gives "User" and "Crunch". "User/Live/"
    // gives an empty leaf and is refused below.
    leaf = name.fromLastOccurrenceOf ("/", false, false);
    return folder.isNotEmpty() && leaf.isNotEmpty();
}

bool isReadOnlyPresetPath (const juce::String& name)
{
    const auto path = name.trim().replaceCharacter ('\\', '/');
    // The slash belongs to the test, so "Users/Lead" does not pass as the user's folder. A name
    // without any folder is writable.
    return path.containsChar ('/') && ! path.startsWithIgnoreCase ("User/");
}

juce::String presetLabelText (const juce::String& name, bool dirty)
{
    const auto trimmed = name.trim();
    juce::String folder, leaf;
    auto shown = splitPresetPath (trimmed, folder, leaf) ? leaf : trimmed;
    if (dirty)
        shown << " *";
    return " " + shown + " ";
}

int findPresetRow (const std::vector<PresetRow>& rows, const juce::String& name)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].path == name)
            return (int) i;

    // A second pass, so that "user/lead" in an earlier row cannot answer for an exact "User/Lead"
    // further down.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].path.equalsIgnoreCase (name))
            return (int) i;

    return -1;
}

int steppedPresetRow (const std::vector<PresetRow>& rows, const juce::String& current, int direction)
{
    const auto n = (int) rows.size();
    if (n == 0)
        return -1;

    auto name = current.trim();
    if (name.isEmpty())
        name = rows.front().path;

    const auto k = std::max (findPresetRow (rows, name), 0);
    // Adding n before subtracting keeps the left side of % from going negative: with 5 rows,
    // stepping back from row 0 gives (0 + 4) % 5 = 4. A direction of 0 steps forward.
    return direction >= 0 ? (k + 1) % n : (k + n - 1) % n;
}
} // namespace tonvik::presetui
