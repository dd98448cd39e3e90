/*
 * Swaps a state tree's "USER_CABS" child for a freshly built one, and checks that part of a tree
 * before it is accepted for restoring or for a preset.
 */
#include "state/SlotUserLibraries.h"

#include "state/ParameterTreeChecks.h"
#include "state/UserCabsPart.h"

namespace tonvik::state
{
namespace
{
const juce::Identifier userCabsType ("USER_CABS");
}

void writeUserLibraries (UserCabLibraries& libraries, juce::ValueTree& state)
{
    if (! state.isValid())
        return;

    juce::ignoreUnused (libraries);
    auto part = juce::ValueTree::fromXml (userCabsPartText (juce::ValueTree ("none")));

    // The old part goes before the new one is appended, because a tree with two such parts is
    // malformed.
    const auto existing = state.getChildWithName (userCabsType);
    if (existing.isValid())
        state.removeChild (existing, nullptr);
    state.appendChild (part, nullptr);
}

bool restoreUserLibraries (UserCabLibraries&, const juce::ValueTree& state)
{
    return hasValidUserCabsPart (state);
}

bool takeOverPresetUserLibraries (UserCabLibraries& libraries, const juce::ValueTree& preset)
{
    return restoreUserLibraries (libraries, preset);
}
} // namespace tonvik::state
