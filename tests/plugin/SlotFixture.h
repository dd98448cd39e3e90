#pragma once

#include "plugin/TonvikAudioProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace tonvik::test
{
/** Plain value of a parameter of the processor. */
float plainValue (TonvikAudioProcessor& processor, const juce::String& id);
/** Sets a parameter by plain value, as a host or a widget would. */
void setPlainValue (TonvikAudioProcessor& processor, const juce::String& id, float value);

/** A framework tagged XML block of `xml`. */
juce::MemoryBlock taggedBlock (const juce::XmlElement& xml);
/** A tagged block holding raw XML text (which need not parse). */
juce::MemoryBlock taggedBlock (const juce::String& xmlText);
/** The tree stored in a slot blob or payload; invalid when there is none. */
juce::ValueTree treeOfBlob (const juce::MemoryBlock& blob);

/** Everything of the processor that a state restore may change. */
struct ObservableState
{
    std::vector<float> parameters;
    std::array<juce::MemoryBlock, 2> blobs;
    std::array<juce::String, 2> presetPaths;
    std::array<juce::String, 2> cabUserBaselines;
    std::array<bool, 2> dirty {}, hasBaseline {};
    std::array<uint64_t, 2> masks {};
    std::array<std::vector<float>, 2> baselines;
    bool isStateA = true;
    int shortcuts = 0;

    static ObservableState of (TonvikAudioProcessor& processor);
    bool operator== (const ObservableState& other) const;
};

/** Replaces the processor's clock with one the test moves by hand. */
struct ManualClock
{
    explicit ManualClock (TonvikAudioProcessor& processor, juce::uint32 start = 100000);
    std::shared_ptr<juce::uint32> now;
};

/** A processor with a manual clock and both slots filled, as after the first prepare. */
class SlotFixture : public ::testing::Test
{
protected:
    SlotFixture();

    float plain (const juce::String& id) { return plainValue (processor, id); }
    void set (const juce::String& id, float value) { setPlainValue (processor, id, value); }

    TonvikAudioProcessor processor;
    ManualClock clock { processor };
};
} // namespace tonvik::test
