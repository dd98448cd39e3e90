// Restoring host states, on the calling thread as a host does: the largest state a user can
// make (both slots holding two cabs of the most user IRs, every path as long as allowed in
// the characters that take the most room once written), a state of the default settings,
// and the worst refused input: both slots as large as allowed, each a single value of entity
// references (the framework's parser copies the value for each of them). Rows give the time
// of one restore in ms ("restore_ms") and the state's size in MB; "paths" picks the paths'
// characters: 0 letters, 1 Cyrillic (2 bytes each), 2 & " < >, 3 the quotation mark (the character
// written in the most bytes);
// "other_baseline" 1 when the slots' baseline (stored beside them only then) is other libraries
// as large.
#include "common/LargeStates.h"
#include "state/TaggedXmlBlock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace
{
using namespace tonvik::largestates;

/** Restores `state` into `processor` `state.iterations()` times; the counters of one. */
void timeRestores (benchmark::State& state, TonvikAudioProcessor& processor, const juce::MemoryBlock& block,
                   bool expected)
{
    double seconds = 0.0;
    bool result = ! expected;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        result = processor.restoreStateInformation (block.getData(), (int) block.getSize());
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    if (result != expected)
        state.SkipWithError ((std::string (expected ? "the state was refused: " : "the state was accepted: ")
                              + std::to_string ((double) block.getSize() / 1.0e6) + " MB").c_str());
    state.counters["restore_ms"] = 1000.0 * seconds / (double) state.iterations();
    state.counters["MB"] = (double) block.getSize() / 1.0e6;
}

const juce::String cyrillic = juce::CharPointer_UTF8 ("\xd0\x96\xd0\xb8\xd0\xb2\xd0\xbe\xd0\xb9 \xd0\xb7\xd0\xb2\xd1\x83\xd0\xba");

void LargestState (benchmark::State& state)
{
    TonvikAudioProcessor processor;
    const auto alphabets = std::array<juce::String, 4> { "abcdefgh ijk", cyrillic, "&\"<>", "\"" };
    const auto& alphabet = alphabets[(size_t) state.range (0)];
    const auto libraries = largestLibraries (alphabet);
    const auto baseline = movedLibraries (libraries);
    const auto block = stateWithLibraries (processor, libraries, state.range (1) != 0 ? &baseline : nullptr);
    timeRestores (state, processor, block, true);
}

void DefaultState (benchmark::State& state)
{
    TonvikAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    timeRestores (state, processor, block, true);
}
/** The worst refused state: its active slot as large as allowed, a single value of references. */
void RefusedState (benchmark::State& state)
{
    TonvikAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    block = stateWithSlot (block, "STATE_A", slotOfReferences (tonvik::state::maxSlotBlobBytes - 64));
    block = stateWithSlot (block, "STATE_B", slotOfReferences (tonvik::state::maxSlotBlobBytes - 64));
    timeRestores (state, processor, block, false);
}
} // namespace

BENCHMARK (RefusedState)->Name ("state_restore_refused_slots_of_references")->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (DefaultState)->Name ("state_restore_defaults")->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (LargestState)->Name ("state_restore_largest")->ArgNames ({ "paths", "other_baseline" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond)->Iterations (1);
