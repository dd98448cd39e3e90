#include "state/SlotPayload.h"

#include "engine/TonvikAudioProcessor.h"
#include "state/ParameterTreeChecks.h"
#include "state/TaggedXmlBlock.h"
#include "state/XmlAttributeCheck.h"

#include <vector>
#include "state/StateKeys.h"

// Slot payloads: the portable form of one slot used by slot copy and the state clipboard.

namespace
{
using tonvik::state::cabUserBaselineProp;
using tonvik::state::paramType;
using tonvik::state::idProp;
using tonvik::state::valueProp;
using tonvik::state::slotIndex;


bool isKnownId (const juce::String& id, juce::AudioProcessorValueTreeState& parameters)
{
    if (parameters.getParameter (id) != nullptr)
        return true;
    for (const auto* legacy : tonvik::state::legacyParamIds)
        if (id == legacy)
            return true;
    return false;
}

/** The tree of a payload block, or an invalid tree when it is none of ours. */
juce::ValueTree readPayloadTree (const juce::MemoryBlock& payload, juce::AudioProcessorValueTreeState& parameters)
{
    using namespace tonvik::state;
    if (! isPlausibleTaggedXmlBlock (payload.getData(), payload.getSize(), maxSlotBlobBytes, maxSlotTreeTags))
        return {};

    const auto xml = parseTaggedXmlBlock (payload.getData(), payload.getSize());
    if (xml == nullptr || ! tonvik::state::isStorableSlotTree (*xml, parameters))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid() || tree.getType() != parameters.state.getType())
        return {};
    return tree;
}
} // namespace

namespace tonvik::state
{
void resetParamEntriesToDefaults (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    juce::Array<juce::ValueTree> entries;
    for (const auto& child : tree)
        collectParamChildren (child, entries);

    for (auto& entry : entries)
        if (auto* parameter = parameters.getParameter (entry[idProp].toString()))
            entry.setProperty (valueProp, (double) parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
}

bool isStorableSlotTree (const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& parameters)
{
    if (xml.getTagName() != parameters.state.getType().toString() || ! hasDistinctPlainAttributes (xml))
        return false;

    // The host-state checks, minus unknown IDs, which the paste drops.
    juce::XmlElement known (xml.getTagName());
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        known.setAttribute (xml.getAttributeName (i), xml.getAttributeValue (i));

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
    juce::StringArray unknown;
    for (const auto& child : tree)
        if (child.hasType (paramType) && ! isKnownId (child[idProp].toString(), parameters))
            unknown.addIfNotAlreadyThere (child[idProp].toString());

    for (const auto& id : unknown)
        removeParamEntries (tree, id);
}
} // namespace tonvik::state

//==============================================================================
bool TonvikAudioProcessor::serialiseSlot (int slot, juce::MemoryBlock& out)
{
    const juce::ScopedLock sl (stateLock);
    const auto s = slotIndex (slot);

    if (s == slotIndex (isStateA.load() ? 0 : 1))
    {
        auto state = apvts.copyState();
        userCabs.writeState (state);
        state.setProperty (cabUserBaselineProp, cabUserBaseline[s], nullptr);
        tonvik::state::stripTransientStateProps (state);

        out.reset();
        if (! state.isValid())
            return false;
        if (auto xml = state.createXml())
            copyXmlToBinary (*xml, out);
    }
    else
    {
        out = juce::MemoryBlock (slotBlobs[s]); // copy-assigning an empty block trips UBSan in the framework
    }

    return ! out.isEmpty() && isValidSlotPayload (out);
}

bool TonvikAudioProcessor::isValidSlotPayload (const juce::MemoryBlock& payload)
{
    return readPayloadTree (payload, apvts).isValid();
}

bool TonvikAudioProcessor::pasteSlotPayload (int slot, const juce::MemoryBlock& payload)
{
    const juce::ScopedLock sl (stateLock);
    const auto s = slotIndex (slot);

    if (! isValidSlotPayload (payload))
        return false;

    auto tree = readPayloadTree (payload, apvts);
    if (! tree.isValid())
        return false;

    tonvik::state::stripTransientStateProps (tree);
    tonvik::state::dropUnknownParamEntries (tree, apvts);

    cabUserBaseline[s] = tree.hasProperty (cabUserBaselineProp) ? tree[cabUserBaselineProp].toString()
                                                                : tonvik::state::userCabsTextOfTree (tree);

    juce::MemoryBlock blob;
    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, blob);
    if (blob.isEmpty())
        return false;

    {
        const juce::SpinLock::ScopedLockType bl (slotBlobLock);
        slotBlobs[s].swapWith (blob);
    }

    if (s != slotIndex (isStateA.load() ? 0 : 1))
        return true;

    return loadSlotIntoLiveState (slotBlobs[s]);
}

bool TonvikAudioProcessor::copySlot (int from, int to)
{
    const juce::ScopedLock sl (stateLock);
    const auto source = slotIndex (from);
    const auto target = slotIndex (to);

    if (source == target)
        return true;

    juce::MemoryBlock payload;
    if (! serialiseSlot ((int) source, payload))
        return false;

    std::vector<float> baseline;
    getSlotBaseline ((int) source, baseline);

    if (! pasteSlotPayload ((int) target, payload))
        return false;

    juce::String name;
    {
        const juce::ScopedLock pl (presetPathLock);
        name = presetPath[source];
    }
    setSlotInfo ((int) target, name, slotDirty[source].load(), slotHasBaseline[source].load(), baseline);
    return true;
}
