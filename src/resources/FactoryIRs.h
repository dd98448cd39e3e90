#pragma once

#include "resources/EmbeddedResources.h"

#include <juce_core/juce_core.h>

#include <vector>

/** One compiled-in cab IR: an embedded WAV file and the gem name shown to the user. */
struct FactoryIR
{
    const void* data = nullptr;
    size_t size = 0;
    juce::String name;
    int index = 0; // 1-based position in the catalogue
};

/** The process-wide catalogue, built once on first use; later calls from any thread
    return the same list without locking. */
const std::vector<FactoryIR>& getFactoryIRs();

/** Builds the catalogue from a resource table: each gem in order whose WAV is
    present and valid, indexes counted without gaps. */
std::vector<FactoryIR> buildFactoryIRList (const tonvik::resources::ResourceSource& source
                                           = tonvik::resources::embeddedResourceSource());

/** The gem names in catalogue order, before any is skipped. */
const juce::StringArray& factoryGemNames();

/** Structural check of an embedded WAV file: RIFF/WAVE, a PCM or float "fmt " chunk
    (1-2 channels, 8-384 kHz, 16/24/32-bit) and a non-empty "data" chunk, with every
    chunk inside the bytes. */
bool isValidEmbeddedWav (const void* data, size_t size) noexcept;
