// The largest states a user can make restore, their user libraries intact; hostile slots of
// the same size are refused in no more than a few times that, timed in the same process.
#include "common/LargeStates.h"
#include "irlibrary/UserCabsTree.h"
#include "state/TaggedXmlBlock.h"

#include <gtest/gtest.h>

namespace
{
using namespace tonvik::largestates;

/** The fastest of two restores, in ms. */
double fastestRestore (TonvikAudioProcessor& processor, const juce::MemoryBlock& block, bool& accepted)
{
    double fastest = 1.0e9;
    for (int run = 0; run < 2; ++run)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        accepted = processor.restoreStateInformation (block.getData(), (int) block.getSize());
        fastest = std::min (fastest, juce::Time::getMillisecondCounterHiRes() - start);
    }
    return fastest;
}

/** The user libraries stored in the slot `tag` of a saved state. */
tonvik::userir::UserCabsState savedLibraries (const juce::MemoryBlock& block, const char* tag)
{
    const auto root = tonvik::state::parseTaggedXmlBlock (block.getData(), block.getSize());
    juce::MemoryBlock slot;
    slot.fromBase64Encoding (root->getChildByName (tag)->getAllSubText().trim());
    const auto xml = tonvik::state::parseTaggedXmlBlock (slot.getData(), slot.getSize());
    tonvik::userir::UserCabsState libraries;
    EXPECT_TRUE (xml != nullptr && tonvik::userir::parseUserCabs (juce::ValueTree::fromXml (*xml), libraries));
    return libraries;
}
} // namespace

TEST (LargeStateRestore, LargeLibrariesComeBackAndHostileSlotsOfTheirSizeAreRefusedAsFast)
{
    TonvikAudioProcessor source;
    // Long paths whose characters are written as references, twice over in the baseline.
    const auto libraries = largestLibraries (juce::CharPointer_UTF8 ("a&\"<>\xd0\x96 z"), 64);
    const auto normal = stateWithLibraries (source, libraries);

    TonvikAudioProcessor processor;
    bool accepted = false;
    const auto normalMs = fastestRestore (processor, normal, accepted);
    ASSERT_TRUE (accepted) << normal.getSize() << " bytes";
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    EXPECT_EQ (savedLibraries (saved, "STATE_A"), libraries);
    EXPECT_EQ (savedLibraries (saved, "STATE_B"), libraries);
    // Slots at their baseline do not store it a second time.
    EXPECT_LT (saved.getSize(), normal.getSize() * 11 / 10);

    const auto slotBytes = normal.getSize() * 3 / 8;
    const auto slotOf = [slotBytes] (const juce::String& open, const juce::String& piece, const juce::String& close)
    {
        const auto count = (int) ((slotBytes - (size_t) (open.length() + close.length())) / (size_t) piece.length());
        return taggedText (open + juce::String::repeatedString (piece, count) + close);
    };
    const juce::String paramOpen ("<tonvikParams><PARAM id=\"push\" value=\""), paramClose ("\"/></tonvikParams>");

    const struct
    {
        const char* name;
        juce::MemoryBlock slot;
    } cases[] = {
        { "a value of named references", slotOfReferences (slotBytes) },
        { "a value of character references", slotOf (paramOpen, "&#1046;", paramClose) },
        { "a value of references the framework expands itself", slotOf (paramOpen, "&#00000065;", paramClose) },
        { "a flood of entries", slotOf ("<tonvikParams>", "<PARAM id=\"push\" value=\"1\"/>", "</tonvikParams>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto hostile = stateWithSlot (stateWithSlot (normal, "STATE_A", c.slot), "STATE_B", c.slot);
        ASSERT_LT (hostile.getSize(), normal.getSize() * 11 / 10);
        const auto hostileMs = fastestRestore (processor, hostile, accepted);
        EXPECT_FALSE (accepted);
        EXPECT_LT (hostileMs, 4.0 * normalMs + 200.0) << "a normal state of its size: " << normalMs << " ms";
    }
}
