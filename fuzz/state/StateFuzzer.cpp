// Feeds arbitrary bytes to the host state reader. A block must either leave every observable
// part of the processor unchanged or leave two valid slots that were applied as a whole; it
// must never crash, hang or run away with memory.
#include "StateFuzzSupport.h"
#include "state/ParameterTreeChecks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstring>
#include <cstdio>

namespace
{
// These three are set up once and shared by every input, so each run has to begin by restoring the
// reference.
juce::ScopedJuceInitialiser_GUI* messageSystem = nullptr;
TonvikAudioProcessor* processor = nullptr;
juce::MemoryBlock reference;


/** Byte equality that also holds for empty blocks (the framework's compares them with a null pointer). */
bool sameBytes (const std::array<juce::MemoryBlock, 2>& a, const std::array<juce::MemoryBlock, 2>& b)
{
    for (size_t s = 0; s < 2; ++s)
        if (a[s].getSize() != b[s].getSize()
            || (a[s].getSize() > 0 && std::memcmp (a[s].getData(), b[s].getData(), a[s].getSize()) != 0))
            return false;
    return true;
}

// A snapshot of what a restore can change, taken as copies so that it stays valid while the
// processor moves on to the next state.
struct Observed
{
    std::vector<float> parameters;
    std::array<juce::MemoryBlock, 2> blobs;
    std::array<juce::String, 2> presetPaths, cabUserBaselines;
    std::array<bool, 2> dirty {}, hasBaseline {};
    std::array<std::vector<float>, 2> baselines;
    bool isStateA = true;
    int shortcuts = 0;

    static Observed of (TonvikAudioProcessor& p)
    {
        Observed o;
        for (auto* parameter : p.getParameters())
            o.parameters.push_back (parameter->getValue());
        // Held over the whole loop, so that both slots' blobs, paths and baselines come from the
        // same moment.
        const juce::ScopedLock sl (p.stateLock);
        for (size_t s = 0; s < 2; ++s)
        {
            o.blobs[s] = juce::MemoryBlock (p.slotBlobs[s]);
            o.presetPaths[s] = p.presetPath[s];
            o.cabUserBaselines[s] = p.cabUserBaseline[s];
            o.dirty[s] = p.slotDirty[s].load();
            o.hasBaseline[s] = p.slotHasBaseline[s].load();
            p.getSlotBaseline ((int) s, o.baselines[s]);
        }
        o.isStateA = p.isStateA.load();
        o.shortcuts = p.uiShortcutsEnabled.load();
        return o;
    }

    bool operator== (const Observed& other) const
    {
        // Floats are compared exactly: a rejected block may not shift a parameter even by
        // rounding. A NaN differs from itself and would count as a change.
        return parameters == other.parameters && sameBytes (blobs, other.blobs) && presetPaths == other.presetPaths
            && cabUserBaselines == other.cabUserBaselines && dirty == other.dirty
            && hasBaseline == other.hasBaseline && baselines == other.baselines && isStateA == other.isStateA
            && shortcuts == other.shortcuts;
    }
};

// abort() is what makes libFuzzer report the current input as a crash and keep it.
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "state fuzzer: %s\n", what);
    std::abort();
}

void restore (const juce::MemoryBlock& block)
{
    processor->setStateInformation (block.getData(), (int) block.getSize());
}

/** A stored slot is a normalised parameter tree that the slot checks accept. */
void checkSlot (const juce::MemoryBlock& blob)
{
    // Emptiness is tested first, so an accepted block that leaves a slot unfilled fails here.
    if (blob.isEmpty() || ! processor->isValidSlotPayload (blob))
        fail ("a stored slot is not a valid payload");

    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml == nullptr || ! tonvik::state::validateStateTree (*xml, processor->apvts))
        fail ("a stored slot does not pass the tree checks");

    // Compared as text: a value read back from XML is a string of the double that was written.
    const auto tree = juce::ValueTree::fromXml (*xml);
    // Normalising a second time must change nothing. The work is done on a copy, so the stored
    // form remains for the comparison and for the printout on failure.
    auto normalised = tree.createCopy();
    if (! tonvik::state::normaliseStateTree (normalised, processor->apvts, { "bypassOn" })
        || normalised.toXmlString() != tree.toXmlString())
    {
        std::fprintf (stderr, "%s\n----\n%s\n", tree.toXmlString().toRawUTF8(), normalised.toXmlString().toRawUTF8());
        fail ("a stored slot is not normalised");
    }
}

/** The live parameters hold the active slot's values. */
void checkLiveParametersMatch (const juce::MemoryBlock& activeBlob)
{
    // The parse result is used without a null test because checkSlot() has already parsed this
    // blob; keep that order in the caller.
    const auto tree = juce::ValueTree::fromXml (*juce::AudioProcessor::getXmlFromBinary (activeBlob.getData(), (int) activeBlob.getSize()));
    for (const auto& entry : tree)
    {
        if (entry.getType().toString() != "PARAM")
            continue;
        auto* parameter = processor->apvts.getParameter (entry["id"].toString());
        if (parameter == nullptr)
            fail ("a stored slot holds an unknown ID");
        // The tolerance grows with the range, since the live value has been through a 0..1 float:
        // a parameter spanning 200 units may be off by 0.02, one spanning 1 by 0.0001.
        const auto& range = parameter->getNormalisableRange();
        const auto live = parameter->convertFrom0to1 (parameter->getValue());
        if (std::abs (live - (float) (double) entry["value"]) > 1.0e-4f * (range.end - range.start))
            fail ("the active slot was not applied to the live parameters");
    }
}

void checkBaselines (const Observed& o)
{
    for (const auto& slot : o.baselines)
    {
        // The size is checked before the values, and closeBaselines() later indexes 30 entries in
        // each slot.
        if (slot.size() != 30)
            fail ("a baseline does not hold 30 values");
        // Written as a negated range test so that NaN, for which both comparisons are false, fails
        // as well.
        for (auto v : slot)
            if (! (v >= 0.0f && v <= 1.0f))
                fail ("a baseline value lies outside 0..1");
    }
    if (! o.hasBaseline[0] || ! o.hasBaseline[1])
        fail ("a restored slot has no baseline");
}

// Allows a difference of 1e-6 per value, where the other settings must match exactly: 0.25 against
// 0.2500005 passes, against 0.250002 does not.
bool closeBaselines (const Observed& a, const Observed& b)
{
    for (size_t s = 0; s < 2; ++s)
        for (size_t i = 0; i < 30; ++i)
            if (std::abs (a.baselines[s][i] - b.baselines[s][i]) > 1.0e-6f)
                return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Must come before the processor is made, which would otherwise start with the real HOME.
    tonvik::fuzz::initialiseProcess();
    // Kept for the life of the process: libFuzzer ends it with exit().
    messageSystem = new juce::ScopedJuceInitialiser_GUI();
    processor = tonvik::fuzz::makeConfiguredProcessor().release();
    // Taken before the first input, this block is both the starting state of each run and the
    // document that slot-tree inputs are embedded in.
    processor->getStateInformation (reference);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    // The remainder maps any first byte to a mode: with three modes, 7 gives 1, documentText. The
    // seed writer's bytes 0 to 2 map to themselves. A one-byte input leaves an empty payload.
    const auto mode = static_cast<tonvik::fuzz::InputMode> (data[0] % (uint8_t) tonvik::fuzz::InputMode::numModes);
    const auto block = tonvik::fuzz::makeBlock (mode, data + 1, size - 1, reference);

    // Undoes whatever the previous input left, so a result depends on this input alone and a crash
    // can be reproduced from its file.
    restore (reference);
    const auto before = Observed::of (*processor);

    restore (block);
    const auto after = Observed::of (*processor);

    // No change is taken as a rejection. A block that restores exactly the reference settings also
    // ends here.
    if (after == before)
        return 0;

    // Both slots are checked, not just the active one, and before the live parameters, whose check
    // relies on a blob that parses.
    checkSlot (after.blobs[0]);
    checkSlot (after.blobs[1]);
    checkBaselines (after);
    checkLiveParametersMatch (after.blobs[after.isStateA ? 0 : 1]);
    if (! processor->slotsInitialised || processor->dirtyIgnoreUntil.load() != 0)
        fail ("the restore did not finish its bookkeeping");

    // What was accepted saves and restores to the same settings.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    restore (saved);
    const auto again = Observed::of (*processor);
    // Slot blobs and cabUserBaselines are left out of this comparison, so a difference in either
    // after the second restore is not reported.
    if (again.parameters != after.parameters || again.presetPaths != after.presetPaths
        || again.isStateA != after.isStateA || again.hasBaseline != after.hasBaseline
        || again.shortcuts != after.shortcuts || again.dirty != after.dirty || ! closeBaselines (again, after))
        fail ("an accepted state does not survive a save and restore");

    return 0;
}
