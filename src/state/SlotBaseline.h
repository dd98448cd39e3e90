#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The user-library baseline a stored slot tree carries beside its libraries. */
namespace tonvik::state
{
/** The slot's baseline text: of its baseline child, else its baseline property, else the text of
    its own libraries. */
juce::String slotBaselineText (const juce::ValueTree& slot);

/** Stores `baselineText` in the slot in place of what it held, nothing when it is the text of the
    slot's own libraries: as a baseline child when it is the text of libraries, so that they are
    not written as text inside markup (which doubles every reference), else as the property. */
void storeSlotBaseline (juce::ValueTree& slot, const juce::String& baselineText);

/** Removes the baseline child, which the live state never holds. */
void removeSlotBaselineChild (juce::ValueTree& tree);

/** Whether an element of the baseline child's type is one that may be read. */
bool isValidSlotBaselineChild (const juce::XmlElement& child);
} // namespace tonvik::state
