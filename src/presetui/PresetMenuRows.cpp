/*
 * Turns a flat list of preset rows into menu entries under folder headers. buildPresetMenuEntries
 * groups the rows by their first folder, sorts folders and groups, and writes each header directly
 * before its items, with loose presets and the actions last. visiblePresetMenuRows depends on that
 * order: it counts the entries shown by carrying each header's open state forward to the items
 * after it.
 */
#include "presetui/PresetMenuRows.h"

#include <algorithm>

namespace tonvik::presetui
{
namespace
{
bool naturalLowerLess (const juce::String& a, const juce::String& b)
{
    // Names differing in letter case only are equal here, so the sorts below settle such ties by
    // exact text.
    return a.toLowerCase().compareNatural (b.toLowerCase(), false) < 0;
}

bool isFactoryDefault (const PresetRow& row) { return row.path.equalsIgnoreCase ("Factory/Default"); }

juce::String leafOf (const juce::String& path)
{
    // A path without a slash, or ending in one, is returned whole rather than as an empty leaf.
    const auto slash = path.lastIndexOfChar ('/');
    return slash < 0 || slash == path.length() - 1 ? path : path.substring (slash + 1);
}
} // namespace

bool presetMenuLess (bool factoryFolder, const PresetRow& a, const PresetRow& b)
{
    if (factoryFolder)
    {
        // Decides only when exactly one of the two is the default, which then comes first;
        // otherwise the labels decide.
        const auto aDefault = isFactoryDefault (a);
        if (aDefault != isFactoryDefault (b))
            return aDefault;
    }

    if (naturalLowerLess (a.label, b.label))
        return true;
    if (naturalLowerLess (b.label, a.label))
        return false;
    // Labels hold just the leaf, so "User/A/Lead" and "User/B/Lead" tie as "Lead" and need the
    // path for a fixed order.
    return a.path.compare (b.path) < 0;
}

std::vector<PresetMenuEntry> buildPresetMenuEntries (const std::vector<PresetRow>& rows, const juce::String& activeName)
{
    // Keys are compared exactly, so "Factory" and "factory" would form two groups.
    std::map<juce::String, std::vector<PresetRow>> groups;
    std::vector<PresetRow> loose;

    for (const auto& row : rows)
    {
        juce::String folder, leaf;
        // "User/Live/Crunch" joins group "User" under the label "Crunch"; the full path stays as
        // the row's identity.
        if (splitPresetPath (row.path, folder, leaf))
            groups[folder].push_back ({ row.path, leaf });
        else
            loose.push_back (row);
    }

    // With no rows at all, the menu still offers one preset.
    if (groups.empty() && loose.empty())
        loose.push_back ({ "Default", "Default" });

    std::vector<juce::String> folders;
    for (auto& [folder, group] : groups)
    {
        folders.push_back (folder);
        const auto factory = folder.equalsIgnoreCase ("Factory");
        std::sort (group.begin(), group.end(),
                   [factory] (const PresetRow& a, const PresetRow& b) { return presetMenuLess (factory, a, b); });
    }

    std::sort (folders.begin(), folders.end(), [] (const juce::String& a, const juce::String& b)
               { return naturalLowerLess (a, b) || (! naturalLowerLess (b, a) && a.compare (b) < 0); });
    const auto factory = std::find_if (folders.begin(), folders.end(),
                                       [] (const juce::String& f) { return f.equalsIgnoreCase ("Factory"); });
    // Rotating moves this one folder to the front and keeps the others in order: Alpha, Factory,
    // Zeta becomes Factory, Alpha, Zeta.
    if (factory != folders.end())
        std::rotate (folders.begin(), factory, factory + 1);

    // A preset lying loose in the root under a factory preset's name is not offered.
    if (const auto exact = groups.find ("Factory"); exact != groups.end())
    {
        juce::StringArray factoryLeaves;
        // Leaves are gathered and compared ignoring letter case, and from any depth:
        // "Factory/Bass/Lead" also hides a loose "lead".
        for (const auto& row : exact->second)
            factoryLeaves.addIfNotAlreadyThere (leafOf (row.path), true);

        loose.erase (std::remove_if (loose.begin(), loose.end(),
                                     [&] (const PresetRow& row) { return factoryLeaves.contains (leafOf (row.path), true); }),
                     loose.end());
    }
    std::sort (loose.begin(), loose.end(), [] (const PresetRow& a, const PresetRow& b)
               { return naturalLowerLess (a.path, b.path) || (! naturalLowerLess (b.path, a.path) && a.path.compare (b.path) < 0); });

    std::vector<PresetMenuEntry> entries;
    entries.reserve (256);

    const auto addItem = [&] (const PresetRow& row)
    {
        PresetMenuEntry entry;
        entry.type = PresetMenuEntry::item;
        entry.id = row.path;
        entry.label = row.label;
        // An exact comparison: an active name in other letter case marks no entry.
        entry.selected = row.path == activeName;
        entries.push_back (entry);
    };
    const auto addHeader = [&] (const juce::String& folder)
    {
        PresetMenuEntry header;
        header.type = PresetMenuEntry::folder;
        header.id = folder;
        // Only the label is upper case; the id keeps the folder's spelling, which
        // visiblePresetMenuRows uses as its key.
        header.label = folder.toUpperCase();
        entries.push_back (header);
    };

    for (const auto& folder : folders)
    {
        addHeader (folder);
        for (const auto& row : groups[folder])
            addItem (row);
    }

    if (! loose.empty())
    {
        // A real "User" folder has the same id, so one expanded state governs both headers.
        addHeader ("User");
        for (const auto& row : loose)
            addItem (row);
    }

    for (const auto type : { PresetMenuEntry::separator, PresetMenuEntry::saveAction, PresetMenuEntry::deleteAction })
    {
        PresetMenuEntry action;
        action.type = type;
        entries.push_back (action);
    }
    return entries;
}

int visiblePresetMenuRows (const std::vector<PresetMenuEntry>& entries, const std::map<juce::String, bool>& expanded)
{
    int visible = 0;
    // Starts open, so items standing before any header would count.
    bool open = true;
    for (const auto& entry : entries)
    {
        if (entry.type == PresetMenuEntry::folder)
        {
            const auto key = entry.id.isNotEmpty() ? entry.id : entry.label;
            const auto found = expanded.find (key);
            // A folder missing from the map counts as open. With Factory closed over 3 items, User
            // open over 2 and the three closing entries, the result is 1 + 1 + 2 + 3 = 7.
            open = found == expanded.end() || found->second;
            ++visible;
        }
        else if (entry.type != PresetMenuEntry::item || open)
        {
            ++visible;
        }
    }
    return visible;
}
} // namespace tonvik::presetui
