#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Preset paths: names relative to the preset root such as "Factory/Default.zlm". */
namespace tonvik::state
{
struct FactoryPresetEntry
{
    juce::String fileName;   // "Bedroom Hero.zlm"
    juce::String presetPath; // "Factory/Bedroom Hero.zlm"
};

/** The factory presets this version ships, in name order. */
const std::vector<FactoryPresetEntry>& factoryPresetList();

/** Trims, turns "\" into "/", drops leading "/" and collapses "//". */
void normalisePresetPath (juce::String& path);

/** After normalising: holds a "/", does not end with one, has no ".." or ":" and is not below "User/". */
bool isSafePresetPath (const juce::String& path);

/** Whether a line of the shipped-presets marker may name a file to delete: after normalising it is
    exactly "Factory/<name>.zlm" with no "." or ".." component, so it can never reach a user preset. */
bool isRemovableFactoryPath (const juce::String& path);
} // namespace tonvik::state
