#pragma once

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
} // namespace tonvik::state
