/*
 * Answers both questions about a tree's user-library part by parsing it into a temporary state, so
 * validity and baseline text follow the same parser.
 */
#include "state/UserCabsPart.h"

#include "irlibrary/UserCabsTree.h"

namespace tonvik::state
{
bool hasValidUserCabsPart (const juce::ValueTree& tree)
{
    userir::UserCabsState libraries;
    return userir::parseUserCabs (tree, libraries);
}

juce::String userCabsPartText (const juce::ValueTree& tree)
{
    userir::UserCabsState libraries;
    return userir::parseUserCabs (tree, libraries) ? userir::userCabsText (libraries) : juce::String();
}
} // namespace tonvik::state
