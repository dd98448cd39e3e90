#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The parameter-tree code's view of the user-library part ("USER_CABS") of a stored tree:
    whether it is well formed, and its baseline text. */
namespace tonvik::state
{
/** True when the tree has no "USER_CABS" child or exactly one that is well formed. */
bool hasValidUserCabsPart (const juce::ValueTree& tree);

/** The XML text of the tree's user-library part as the user libraries would write it
    (two empty cabs when there is none); empty text when the part is malformed. */
juce::String userCabsPartText (const juce::ValueTree& tree);
} // namespace tonvik::state
