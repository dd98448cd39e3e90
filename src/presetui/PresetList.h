#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

class PresetManager;

/** The preset files on disk as names ("Factory/Default", "User/Live/Crunch"), in menu order,
    and the small functions that take such names apart. */
namespace tonvik::presetui
{
struct PresetRow
{
    juce::String path;  // the preset name
    juce::String label; // text shown for the row
};

/** Natural order of names, letter case ignored, then the exact text: a strict weak ordering. */
bool presetNameLess (const juce::String& a, const juce::String& b);

/** Whether a file is a temporary leftover of an interrupted save (".<name>_temp<hex>.zlm"). */
bool isTemporaryLeftover (const juce::File& file);

/** How far a walk through a preset tree may go. Links are followed, but no folder is entered
    twice and none on a pseudo file system (/proc, /sys, /dev). */
struct PresetScanLimits
{
    int maxDepth = 16;            // folders below the searched one
    int maxEntries = 200000;      // folder entries looked at
    int maxMilliseconds = 10000;
};

/** Appends the names of the preset files below `folder`, relative to `base`, that the preset
    manager resolves back to the very same file. Stops early at a limit or when `shouldStop`
    returns true; what was found until then is kept. */
void collectPresetNames (const juce::File& folder, const juce::File& base, const PresetManager& manager,
                         std::vector<juce::String>& names, const PresetScanLimits& limits = {},
                         const std::function<bool()>& shouldStop = {});

/** Sorts names into rows in `presetNameLess` order, without duplicates. */
std::vector<PresetRow> presetRowsFromNames (std::vector<juce::String> names);

/** Every listed preset of the manager's root, without duplicates, in `presetNameLess` order. */
std::vector<PresetRow> buildPresetRows (const PresetManager& manager, const PresetScanLimits& limits = {},
                                        const std::function<bool()>& shouldStop = {});

/** The rows of the shipped factory presets, known without reading the disk. */
std::vector<PresetRow> factoryPresetRows();

/** The preset a slot without a name falls back on: "Factory/Default" when listed (as the list
    writes it), else "Default", else the first row; "Factory/Default" for an empty list. */
juce::String defaultPresetChoice (const std::vector<PresetRow>& rows);

/** Splits "Folder/.../Leaf"; false (outputs untouched) without a usable "/". */
bool splitPresetPath (const juce::String& name, juce::String& folder, juce::String& leaf);

/** True for a name inside any folder but "User". */
bool isReadOnlyPresetPath (const juce::String& name);

/** The preset display's text: " Leaf " or " Leaf * ". */
juce::String presetLabelText (const juce::String& name, bool dirty);

/** The row naming `name`: an exact match first, else one differing in letter case only; -1 if none. */
int findPresetRow (const std::vector<PresetRow>& rows, const juce::String& name);

/** The row one step (+1 next, -1 previous) from `current`, wrapping round; a name that is not
    listed counts as the first row. -1 for an empty list. */
int steppedPresetRow (const std::vector<PresetRow>& rows, const juce::String& current, int direction);
} // namespace tonvik::presetui
