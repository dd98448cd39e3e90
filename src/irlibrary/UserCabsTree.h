#pragma once

#include "irlibrary/UserCabsState.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tonvik::userir
{
/** The "USER_CABS" node for a state: both cabs, slot 1 first, one "IR" child per path;
    of the type `type` when it is given. */
juce::ValueTree buildUserCabsTree (const UserCabsState& state);
juce::ValueTree buildUserCabsTree (const UserCabsState& state, const juce::Identifier& type);

/** Strict reader of the "USER_CABS" child of `tree`. No such child is valid (both
    libraries empty). Any rule broken makes the whole tree invalid: false, and `out`
    may then hold part of it. Never repairs. */
bool parseUserCabs (const juce::ValueTree& tree, UserCabsState& out);

/** The same rules for a node of that form itself, whatever its type. */
bool parseUserCabsNode (const juce::ValueTree& node, UserCabsState& out);

/** Replaces the first "USER_CABS" child of a valid `state` with one built from
    `libraries`, appended last. An invalid tree is left alone. */
void writeUserCabsInto (juce::ValueTree& state, const UserCabsState& libraries);

/** XML text of the tree built from `libraries` in the default text format; equal
    texts mean equal libraries. */
juce::String userCabsText (const UserCabsState& libraries);
} // namespace tonvik::userir
