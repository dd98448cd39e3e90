// Every state the processor writes is one it restores: the largest user libraries the limits
// allow, in the characters that take the most room once written, with a baseline of their own
// or other libraries as large. States of the earlier form (characters beyond ASCII as
// references, a differing baseline as text in a property) load to the same values.
#include "SlotFixture.h"

#include "common/LargeStates.h"
#include "state/TaggedXmlBlock.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

namespace
{
using namespace tonvik::largestates;
using tonvik::test::ObservableState;
using tonvik::userir::userCabsText;

struct Alphabet
{
    const char* name;
    juce::String characters;
};

const Alphabet letters { "letters", "abcdefgh ijk" };
const Alphabet cyrillic { "Cyrillic", juce::CharPointer_UTF8 ("\xd0\x96\xd0\xb8\xd0\xb2\xd0\xbe\xd0\xb9 \xd0\xb7\xd0\xb2\xd1\x83\xd0\xba") };
const Alphabet markup { "& \" < >", "&\"<>" };
// The character written in the most bytes.
const Alphabet quotes { "quotation marks", "\"" };

/** The text of the tagged block's XML. */
juce::String textOf (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const char*> (block.getData());
    return juce::String::fromUTF8 (bytes + 8, (int) juce::ByteOrder::littleEndianInt (bytes + 4));
}

/** The slot `tag` of a saved state, decoded. */
juce::MemoryBlock slotOf (const juce::MemoryBlock& state, const char* tag)
{
    const auto root = tonvik::state::parseTaggedXmlBlock (state.getData(), state.getSize());
    juce::MemoryBlock slot;
    if (root != nullptr && root->getChildByName (tag) != nullptr)
        slot.fromBase64Encoding (root->getChildByName (tag)->getAllSubText().trim());
    return slot;
}

void expectSameState (const ObservableState& restored, const ObservableState& saved)
{
    EXPECT_EQ (restored.parameters, saved.parameters);
    EXPECT_EQ (restored.presetPaths, saved.presetPaths);
    EXPECT_TRUE (restored.cabUserBaselines == saved.cabUserBaselines);
    EXPECT_EQ (restored.dirty, saved.dirty);
    EXPECT_EQ (restored.hasBaseline, saved.hasBaseline);
    EXPECT_EQ (restored.baselines, saved.baselines);
    EXPECT_EQ (restored.isStateA, saved.isStateA);
}

/** Both slots of a restored processor hold `libraries` and `baseline`, each slot when entered. */
void expectLibrariesInBothSlots (TonvikAudioProcessor& processor, const tonvik::userir::UserCabsState& libraries,
                                 const tonvik::userir::UserCabsState& baseline)
{
    const auto differs = libraries != baseline;
    for (const int slot : { 0, 1 })
    {
        SCOPED_TRACE (slot == 0 ? "slot A" : "slot B");
        if (slot == 1)
            processor.selectSlotB();
        EXPECT_TRUE (processor.userCabs.createBaselineText() == userCabsText (libraries));
        EXPECT_TRUE (processor.cabUserBaseline[(size_t) slot] == userCabsText (baseline));
        EXPECT_EQ (processor.slotDirty[(size_t) slot].load(), differs);
    }
}
} // namespace

TEST (LargestStatesRoundTrip, WhatTheProcessorWritesAFreshInstanceRestoresAsItWas)
{
    // A sanitizer's build takes fewer IRs per cab; the release build the most allowed.
    const auto irsPerCab = tonvik::test::underSanitizer ? 16 : tonvik::userir::maxIRsPerCab;
    for (const auto* alphabet : { &letters, &cyrillic, &markup, &quotes })
    {
        for (const bool otherBaseline : { false, true })
        {
            SCOPED_TRACE (juce::String (alphabet->name) + (otherBaseline ? ", another baseline" : ", at its baseline"));
            const auto libraries = largestLibraries (alphabet->characters, irsPerCab);
            const auto baseline = otherBaseline ? movedLibraries (libraries) : libraries;

            TonvikAudioProcessor writer;
            const auto block = stateWithLibraries (writer, libraries, &baseline);
            const auto saved = ObservableState::of (writer);
            EXPECT_LE (block.getSize(), tonvik::state::maxStateBlockBytes);
            for (const char* tag : { "STATE_A", "STATE_B" })
                EXPECT_LE (slotOf (block, tag).getSize(), tonvik::state::maxSlotBlobBytes) << tag;

            TonvikAudioProcessor reader;
            ASSERT_TRUE (reader.restoreStateInformation (block.getData(), (int) block.getSize()))
                << block.getSize() << " bytes";
            const auto restored = ObservableState::of (reader);
            expectSameState (restored, saved);
            EXPECT_EQ (restored.dirty[0], otherBaseline);
            for (size_t s = 0; s < 2; ++s)
                EXPECT_TRUE (restored.blobs[s] == saved.blobs[s]) << s;
            expectLibrariesInBothSlots (reader, libraries, baseline);
        }
    }
}

TEST (LargestStatesRoundTrip, StatesOfTheEarlierFormLoadToTheSameValues)
{
    for (const auto* alphabet : { &cyrillic, &markup })
    {
        SCOPED_TRACE (alphabet->name);
        const auto libraries = largestLibraries (alphabet->characters, 6);
        const auto baseline = movedLibraries (libraries);

        TonvikAudioProcessor source;
        const auto earlier = earlierFormStateWithLibraries (source, libraries, &baseline);
        const auto earlierSlot = textOf (slotOf (earlier, "STATE_B"));
        ASSERT_TRUE (earlierSlot.contains ("cabUserBaseline=\"&lt;?xml"));
        ASSERT_FALSE (earlierSlot.contains ("USER_CABS_BASELINE"));
        if (alphabet == &cyrillic)
            ASSERT_TRUE (earlierSlot.contains ("&#1046;"));

        TonvikAudioProcessor processor;
        ASSERT_TRUE (processor.restoreStateInformation (earlier.getData(), (int) earlier.getSize()));
        const auto loaded = ObservableState::of (processor);
        EXPECT_TRUE (loaded.cabUserBaselines[0] == userCabsText (baseline));
        EXPECT_TRUE (loaded.cabUserBaselines[1] == userCabsText (baseline));

        // Written again in the present form, which is smaller, it comes back the same.
        juce::MemoryBlock again;
        processor.getStateInformation (again);
        EXPECT_LT (slotOf (again, "STATE_A").getSize(), slotOf (earlier, "STATE_A").getSize());
        EXPECT_TRUE (textOf (slotOf (again, "STATE_A")).contains ("<USER_CABS_BASELINE"));
        TonvikAudioProcessor reader;
        ASSERT_TRUE (reader.restoreStateInformation (again.getData(), (int) again.getSize()));
        expectSameState (ObservableState::of (reader), ObservableState::of (processor));

        expectLibrariesInBothSlots (processor, libraries, baseline);
        expectLibrariesInBothSlots (reader, libraries, baseline);
    }
}
