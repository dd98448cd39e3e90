/*
 * Turns slot payload bytes into a checked parameter tree and offers edits for such trees. The
 * bytes pass a plausibility scan, then parsing, then the tree checks, which leave out direct
 * entries with unknown IDs. The returned tree is built from the full XML and still holds those
 * entries, so a caller has to run the drop step to be rid of them.
 */
#include "state/SlotPayload.h"

#include "state/ParameterTreeChecks.h"
#include "state/TaggedXmlBlock.h"
#include "state/XmlAttributeCheck.h"

#include <vector>
#include "state/StateKeys.h"

// Slot payloads: the portable form of one slot used by slot copy and the state clipboard.

namespace
{
using tonvik::state::paramType;
using tonvik::state::idProp;
using tonvik::state::valueProp;

// Legacy IDs count as known, so both the filter and the drop step leave "mix" and "inputGain"
// entries in place.
bool isKnownId (const juce::String& id, juce::AudioProcessorValueTreeState& parameters)
{
    if (parameters.getParameter (id) != nullptr)
        return true;
    for (const auto* legacy : tonvik::state::legacyParamIds)
        if (id == legacy)
            return true;
    return false;
}
} // namespace

namespace tonvik::state
{
juce::ValueTree readSlotPayloadTree (const juce::MemoryBlock& payload, juce::AudioProcessorValueTreeState& parameters)
{
    if (! isPlausibleTaggedXmlBlock (payload.getData(), payload.getSize(), maxSlotBlobBytes, maxSlotTreeTags))
        return {};

    const auto xml = parseTaggedXmlBlock (payload.getData(), payload.getSize());
    if (xml == nullptr || ! isStorableSlotTree (*xml, parameters))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid() || tree.getType() != parameters.state.getType())
        return {};
    return tree;
}

void resetParamEntriesToDefaults (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    // Collection starts from the children because collectParamChildren would also consider the
    // tree itself.
    juce::Array<juce::ValueTree> entries;
    for (const auto& child : tree)
        collectParamChildren (child, entries);

    // The collected entries are handles to the same nodes, so setting them changes the tree. A
    // normalised default of 0.5 on a linear range of -12 to 12 is written as 0; entries without a
    // matching parameter keep their value.
    for (auto& entry : entries)
        if (auto* parameter = parameters.getParameter (entry[idProp].toString()))
            entry.setProperty (valueProp, (double) parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
}

bool isStorableSlotTree (const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& parameters)
{
    // The attribute check must see the original element, because setAttribute below would merge
    // repeated names into one.
    if (xml.getTagName() != parameters.state.getType().toString() || ! hasDistinctPlainAttributes (xml))
        return false;

    // The host-state checks, minus unknown IDs, which the paste drops.
    juce::XmlElement known (xml.getTagName());
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        known.setAttribute (xml.getAttributeName (i), xml.getAttributeValue (i));

    // Entries without an ID attribute are kept, so that validation judges them instead of the
    // filter hiding them.
    std::vector<const juce::XmlElement*> kept;
    for (const auto* child : xml.getChildIterator())
        if (! (child->getTagName() == paramType.toString() && child->hasAttribute (idProp.toString())
               && ! isKnownId (child->getStringAttribute (idProp.toString()), parameters)))
            kept.push_back (child);

    // Prepending in reverse keeps the copy linear in the number of children.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        known.prependChildElement (new juce::XmlElement (**it));

    return validateStateTree (known, parameters);
}

void dropUnknownParamEntries (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    // IDs are gathered first because removing children inside the loop would disturb the
    // iteration. One removal call clears every direct entry of an ID, so each is listed once.
    juce::StringArray unknown;
    for (const auto& child : tree)
        if (child.hasType (paramType) && ! isKnownId (child[idProp].toString(), parameters))
            unknown.addIfNotAlreadyThere (child[idProp].toString());

    for (const auto& id : unknown)
        removeParamEntries (tree, id);
}
} // namespace tonvik::state
