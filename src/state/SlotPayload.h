#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tonvik::state
{
/** The tree of a slot payload block, or an invalid tree when it is none of ours. */
juce::ValueTree readSlotPayloadTree (const juce::MemoryBlock& payload, juce::AudioProcessorValueTreeState& parameters);

/** Sets every "PARAM" entry of `tree`, at any depth, whose ID names a parameter to that
    parameter's default plain value; other entries keep theirs. */
void resetParamEntriesToDefaults (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

/** Whether a parsed slot payload may be stored in a slot: a tree of the parameter tree's type
    holding only "PARAM" entries with a number value and at most one well-formed "USER_CABS"
    part, with no repeated or binary attributes. Entries for IDs that name no parameter are allowed (`dropUnknownParamEntries` removes
    them before storing), so a stored slot always passes the host-state checks. */
bool isStorableSlotTree (const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& parameters);

/** Removes the "PARAM" entries whose ID names neither a parameter nor a legacy ID. */
void dropUnknownParamEntries (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);
} // namespace tonvik::state
