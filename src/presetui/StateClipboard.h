#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class TonvikAudioProcessor;

namespace tonvik::presetui
{
/** One settings slot copied by the A/B state menu, shared by every instance in the process. */
struct StateClipboard
{
    /** The process's clipboard, created on first use. */
    static StateClipboard& instance();

    juce::CriticalSection lock; // taken before the processor's stateLock
    juce::MemoryBlock slotState;
    juce::String presetPath;
    bool dirty = false;
    bool hasBaseline = false;
    std::vector<float> baseline;
};

/** Puts `slot` of the processor on the clipboard with its name, flags and baseline, all taken
    under the processor's stateLock in one go; false leaves the clipboard as it was. */
bool copySlotToClipboard (TonvikAudioProcessor& processor, int slot);

/** Pastes the clipboard into `slot` with its name, flags and baseline; false changes nothing.
    A paste into the active slot always leaves it with a baseline. */
bool pasteClipboardIntoSlot (TonvikAudioProcessor& processor, int slot);

/** Whether the clipboard holds a payload the processor would paste. */
bool clipboardCanPaste (TonvikAudioProcessor& processor);
} // namespace tonvik::presetui
