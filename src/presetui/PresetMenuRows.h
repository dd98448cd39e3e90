#pragma once

#include "presetui/PresetList.h"
#include "ui/ListCallout.h"

#include <map>
#include <vector>

/** The rows of the preset menu: presets grouped by folder, then the save and delete actions. */
namespace tonvik::presetui
{
/** One row of the menu: item ids are preset names, header ids folder keys. */
using PresetMenuEntry = ZlmDialog::PresetCalloutContent::Row;

/** Order inside one folder. In the factory folder the default preset comes first; then leaf
    labels in natural order, letter case ignored; then the exact path. A strict weak ordering. */
bool presetMenuLess (bool factoryFolder, const PresetRow& a, const PresetRow& b);

/** The menu rows for the listed presets, with a tick on `activeName` (exact match). */
std::vector<PresetMenuEntry> buildPresetMenuEntries (const std::vector<PresetRow>& rows, const juce::String& activeName);

/** Rows on show: headers, separator and actions always; items under an expanded header
    (a folder without an entry in `expanded` counts as expanded). */
int visiblePresetMenuRows (const std::vector<PresetMenuEntry>& entries, const std::map<juce::String, bool>& expanded);

constexpr int presetMenuRowHeight = 28;

/** The menu's height for a number of visible rows: at most ten rows, plus the card's margin. */
inline int presetMenuHeight (int visibleRows)
{
    return juce::jmin (presetMenuRowHeight * visibleRows, 10 * presetMenuRowHeight) + 8;
}
} // namespace tonvik::presetui
