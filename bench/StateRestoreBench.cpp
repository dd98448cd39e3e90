// Restoring host states, on the calling thread as a host does: the largest state a user can
// make (both slots holding two cabs of the most user IRs, every path as long as allowed in
// the characters that take the most room once written), a state of the default settings,
// and the worst refused input of each kind at the size it may reach. Rows give the time of
// one restore in ms ("restore_time" counter) and the state's size in MB.
#include "irlibrary/UserCabsTree.h"
#include "plugin/TonvikAudioProcessor.h"
#include "state/TaggedXmlBlock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace
{
using tonvik::userir::UserCabsState;

/** A path of `characters` characters of `alphabet` in turn, unique by `index`, as a file
    system takes it (at most 4095 bytes). */
juce::String libraryPath (const juce::String& alphabet, int characters, int index)
{
    juce::String path ("/" + juce::String (index) + "/");
    const auto extension = juce::String (".wav");
    for (int i = 0; path.length() + extension.length() < characters; ++i)
    {
        const auto c = alphabet[i % alphabet.length()];
        if (path.getNumBytesAsUTF8() + extension.length() + 4 > 4095)
            break;
        path += (i % 200 == 199) ? juce::juce_wchar ('/') : c;
    }
    return path + extension;
}

UserCabsState largestLibraries (const juce::String& alphabet)
{
    UserCabsState libraries;
    for (int cab = 0; cab < 2; ++cab)
    {
        for (int i = 0; i < tonvik::userir::maxIRsPerCab; ++i)
            libraries.cab[(size_t) cab].paths.add (libraryPath (alphabet, tonvik::userir::maxPathLength, cab * 1000 + i));
        libraries.cab[(size_t) cab].selected = 1;
    }
    return libraries;
}

/** The processor's state with both slots holding `libraries`, as it saves them. */
juce::MemoryBlock stateWithLibraries (TonvikAudioProcessor& processor, const UserCabsState& libraries)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto root = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

    for (const char* tag : { "STATE_A", "STATE_B" })
    {
        auto* element = root->getChildByName (tag);
        juce::MemoryBlock slot;
        slot.fromBase64Encoding (element->getAllSubText().trim());
        const auto slotXml = juce::AudioProcessor::getXmlFromBinary (slot.getData(), (int) slot.getSize());
        auto tree = slotXml != nullptr ? juce::ValueTree::fromXml (*slotXml) : processor.apvts.copyState();
        tonvik::userir::writeUserCabsInto (tree, libraries);
        tree.setProperty ("cabUserBaseline", tonvik::userir::userCabsText (libraries), nullptr);

        slot.reset();
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), slot);
        element->deleteAllTextElements();
        element->addTextElement (slot.toBase64Encoding());
    }

    block.reset();
    juce::AudioProcessor::copyXmlToBinary (*root, block);
    return block;
}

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
    const auto alphabets = std::array<juce::String, 3> { "abcdefgh ijk", cyrillic, "&\"<>" };
    const auto block = stateWithLibraries (processor, largestLibraries (alphabets[(size_t) state.range (0)]));
    timeRestores (state, processor, block, true);
}

void DefaultState (benchmark::State& state)
{
    TonvikAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    timeRestores (state, processor, block, true);
}
} // namespace

BENCHMARK (DefaultState)->Name ("state_restore_defaults")->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (LargestState)->Name ("state_restore_largest")->ArgName ("paths")->Arg (0)->Arg (1)->Arg (2)
    ->Unit (benchmark::kMillisecond)->Iterations (1);
