#pragma once

#include <juce_core/juce_core.h>

/** One entry of the editor's preset list: the preset name and the text shown for it. */
struct PresetRow
{
    juce::String path;
    juce::String label;
};
