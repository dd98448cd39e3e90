#pragma once

#include "irlibrary/BoundedFileRead.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <system_error>

namespace tonvik::state
{
/** True for a regular file (after following links). A FIFO or device would block or never end
    when read, although JUCE's existsAsFile accepts them. */
inline bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error);
}

/** The whole content of a regular file of at most `maxBytes`; false for anything else (missing,
    a folder, FIFO, device, larger, unreadable). Never waits on a FIFO or device. */
inline bool readRegularFileBytes (const juce::File& file, size_t maxBytes, juce::MemoryBlock& out)
{
    return file != juce::File() && userir::readRegularFile (file, maxBytes, out) == userir::FileReadStatus::ok;
}
} // namespace tonvik::state
