/*
 * Reads and writes the baseline text of a slot, which is held as a library child, as a plain text
 * property or not at all. Storing compares texts to pick the form, and reading tries the child
 * first, then the property. Leaving both out means that the slot's own libraries are the baseline,
 * so these must be in the slot before the baseline is stored.
 */
#include "state/SlotBaseline.h"

#include "irlibrary/UserCabsTree.h"
#include "state/ParameterTreeChecks.h"
#include "state/StateKeys.h"
#include "state/XmlParserGuard.h"

namespace tonvik::state
{
namespace
{
/** The libraries whose text `text` is exactly; false for any other text. */
bool librariesOfText (const juce::String& text, userir::UserCabsState& libraries)
{
    // Rebuilding the text and comparing it catches differences that parsing would lose, such as
    // spacing; text of that kind has to stay a property.
    const auto xml = parseGuardedXml (reinterpret_cast<const juce::uint8*> (text.toRawUTF8()), text.getNumBytesAsUTF8(), 3);
    return xml != nullptr && xml->getTagName() == "USER_CABS"
        && userir::parseUserCabsNode (juce::ValueTree::fromXml (*xml), libraries)
        && userir::userCabsText (libraries) == text;
}
} // namespace

juce::String slotBaselineText (const juce::ValueTree& slot)
{
    const auto child = slot.getChildWithName (cabUserBaselineType);
    userir::UserCabsState libraries;
    if (child.isValid() && userir::parseUserCabsNode (child, libraries))
        return userir::userCabsText (libraries);
    // A malformed child falls through to here. A property that is present counts even when its
    // text is empty.
    if (slot.hasProperty (cabUserBaselineProp))
        return slot[cabUserBaselineProp].toString();
    return userCabsTextOfTree (slot);
}

void storeSlotBaseline (juce::ValueTree& slot, const juce::String& baselineText)
{
    // Both forms are cleared before the early return, as a leftover would be read in preference to
    // the slot's own libraries.
    slot.removeProperty (cabUserBaselineProp, nullptr);
    removeSlotBaselineChild (slot);
    if (baselineText == userCabsTextOfTree (slot))
        return;

    userir::UserCabsState libraries;
    if (librariesOfText (baselineText, libraries))
        slot.appendChild (userir::buildUserCabsTree (libraries, cabUserBaselineType), nullptr);
    else
        slot.setProperty (cabUserBaselineProp, baselineText, nullptr);
}

void removeSlotBaselineChild (juce::ValueTree& tree)
{
    // The lookup gives the first match, so it is repeated until duplicates are gone too.
    for (auto child = tree.getChildWithName (cabUserBaselineType); child.isValid();
         child = tree.getChildWithName (cabUserBaselineType))
        tree.removeChild (child, nullptr);
}

bool isValidSlotBaselineChild (const juce::XmlElement& child)
{
    userir::UserCabsState libraries;
    return child.getTagName() == cabUserBaselineType.toString()
        && userir::parseUserCabsNode (juce::ValueTree::fromXml (child), libraries);
}
} // namespace tonvik::state
