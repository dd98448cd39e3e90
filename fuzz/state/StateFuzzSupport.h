#pragma once

#include "plugin/TonvikAudioProcessor.h"

#include <cstddef>
#include <cstdint>
#include <memory>

/** Shared by the state fuzzer and its seed writer. */
namespace tonvik::fuzz
{
/** How the harness turns the bytes after the first one into a state block. */
enum class InputMode : uint8_t
{
    wholeBlock = 0,  // the bytes are the block
    documentText,    // the bytes are the XML document; the harness adds the block framing
    slotTreeText,    // the bytes are slot A's tree; the harness frames, encodes and embeds it
    numModes
};

/** Points HOME at a fresh temporary folder, removed again at exit. */
void initialiseProcess();

/** A processor with two different slots, both with user libraries, names and baselines. */
std::unique_ptr<TonvikAudioProcessor> makeConfiguredProcessor();

/** The state block a mode builds from `data` (without its mode byte), around `reference`. */
juce::MemoryBlock makeBlock (InputMode mode, const uint8_t* data, size_t size, const juce::MemoryBlock& reference);
} // namespace tonvik::fuzz
