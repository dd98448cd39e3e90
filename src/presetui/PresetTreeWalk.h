#pragma once

#include "presetui/PresetList.h"

namespace tonvik::presetui
{
/** Appends every regular "*.zlm" file below `folder` (hidden ones too), following links within
    `limits`: no folder is entered twice (link loops end there), none on a pseudo file system and
    none beyond the depth; the walk ends at the entry or time limit or when `shouldStop` says so. */
void collectPresetFiles (const juce::File& folder, const PresetScanLimits& limits,
                         const std::function<bool()>& shouldStop, std::vector<juce::File>& out);

/** True for /proc, /sys and /dev and what lies below them, by real path or by file system type. */
bool isPseudoFileSystemFolder (const juce::File& folder);
} // namespace tonvik::presetui
