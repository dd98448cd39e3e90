#pragma once

#include <juce_core/juce_core.h>

namespace tonvik::userir
{
enum class FileReadStatus
{
    ok,
    cannotOpen,     // missing, no access, or not a regular file (folder, FIFO, device, socket)
    tooLarge,       // more than the allowed bytes
    readError
};

/** Reads a whole regular file of at most `maxBytes` into `out`. Never waits on a FIFO
    or device: the file is opened non-blocking and checked to be regular before any
    read. Reads at most maxBytes + 1 bytes whatever the file system reports. */
FileReadStatus readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& out);
} // namespace tonvik::userir
