/*
 * Shared base for the slot tests: it sets and reads parameters in plain units, converts between
 * XML, tagged blocks and value trees, and takes snapshots of the processor for comparison. A test
 * takes one ObservableState before an action and one after it, and equality shows that nothing in
 * the snapshot moved. SlotFixture starts with A live and the start values stored in B, so a switch
 * to B has something to load.
 */
#include "SlotFixture.h"

#include <cstring>

namespace tonvik::test
{
namespace
{
/** Byte equality that also holds for empty blocks (the framework's compares them with a null pointer). */
bool sameBytes (const std::array<juce::MemoryBlock, 2>& a, const std::array<juce::MemoryBlock, 2>& b)
{
    for (size_t s = 0; s < 2; ++s)
        if (a[s].getSize() != b[s].getSize()
            || (a[s].getSize() > 0 && std::memcmp (a[s].getData(), b[s].getData(), a[s].getSize()) != 0))
            return false;
    return true;
}
} // namespace

float plainValue (TonvikAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr);
    return parameter->convertFrom0to1 (parameter->getValue());
}

void setPlainValue (TonvikAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr);
    // The parameter expects a normalised value from 0 to 1. Listeners are called before this
    // returns, so a test can check dirty flags on the next line.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MemoryBlock taggedBlock (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

juce::MemoryBlock taggedBlock (const juce::String& xmlText)
{
    // Writes the framework's layout by hand, so text that no XmlElement could hold can be packed
    // too. "<other/>" gives the 4-byte tag, the length 8, 8 bytes of text and a closing zero: 17
    // bytes.
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    const auto utf8 = xmlText.toUTF8();
    // sizeInBytes() counts the terminating zero, which the stored length must leave out.
    const auto length = (juce::uint32) utf8.sizeInBytes() - 1;
    out.writeInt ((int) length);
    out.write (utf8.getAddress(), length);
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::ValueTree treeOfBlob (const juce::MemoryBlock& blob)
{
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

ObservableState ObservableState::of (TonvikAudioProcessor& processor)
{
    ObservableState state;
    for (auto* parameter : processor.getParameters())
        state.parameters.push_back (parameter->getValue());

    // The lock keeps the slot fields consistent with one another while they are copied. It is
    // re-entrant, so calls made below may take it again.
    const juce::ScopedLock sl (processor.stateLock);
    for (size_t s = 0; s < 2; ++s)
    {
        state.blobs[s] = juce::MemoryBlock (processor.slotBlobs[s]);
        state.presetPaths[s] = processor.presetPath[s];
        state.cabUserBaselines[s] = processor.cabUserBaseline[s];
        state.dirty[s] = processor.slotDirty[s].load();
        state.hasBaseline[s] = processor.slotHasBaseline[s].load();
        state.masks[s] = processor.dirtyMask[s].load();
        processor.getSlotBaseline ((int) s, state.baselines[s]);
    }
    state.isStateA = processor.isStateA.load();
    state.shortcuts = processor.uiShortcutsEnabled.load();
    return state;
}

bool ObservableState::operator== (const ObservableState& other) const
{
    // Floats are compared exactly, so a NaN in a snapshot makes it unequal even to itself.
    return parameters == other.parameters && sameBytes (blobs, other.blobs) && presetPaths == other.presetPaths
        && cabUserBaselines == other.cabUserBaselines && dirty == other.dirty && hasBaseline == other.hasBaseline
        && masks == other.masks && baselines == other.baselines && isStateA == other.isStateA
        && shortcuts == other.shortcuts;
}

ManualClock::ManualClock (TonvikAudioProcessor& processor, juce::uint32 start)
    : now (std::make_shared<juce::uint32> (start))
{
    // The lambda shares ownership of the counter, so the processor can still read the time after
    // the ManualClock is gone. Writing to *now moves the time.
    processor.millisecondClock = [time = now] { return *time; };
}

SlotFixture::SlotFixture()
{
    const juce::ScopedLock sl (processor.stateLock);
    // B gets the start values here, before a test changes anything; tests compare with them after
    // a switch.
    processor.saveLiveStateToSlot (processor.slotBlobs[1]);
    processor.slotsInitialised = true;
}
} // namespace tonvik::test
