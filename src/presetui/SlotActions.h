#pragma once

#include "engine/ParameterIds.h"

#include <juce_core/juce_core.h>

#include <array>

class TonvikAudioProcessor;

/** Slot work of the A/B state menu and the editor's copies of a slot's information. */
namespace tonvik::presetui
{
/** One slot's preset name, flags and baseline, read together. */
struct SlotInfo
{
    juce::String presetPath;
    bool dirty = false;
    bool hasBaseline = false;
    std::array<float, tonvik::ids::numTracked> baseline {};
};

/** Reads a slot's information under the processor's stateLock, so the values belong together. */
SlotInfo readSlotInfo (TonvikAudioProcessor& processor, int slot);

/** Stores `newName` as the slot's preset name unless it is empty and, when `slot` is the active
    slot without a baseline, captures one from the live values. An inactive slot is left without:
    the live values are not its own; it gets its baseline when it becomes active. Returns the
    slot's information afterwards. */
SlotInfo prepareSlotBaseline (TonvikAudioProcessor& processor, int slot, const juce::String& newName);

/** Resets a slot to the default settings without user IRs, named "Factory/Default" and clean;
    the global bypass is kept. False when nothing changed. */
bool resetSlotToDefaults (TonvikAudioProcessor& processor, int slot);
} // namespace tonvik::presetui
