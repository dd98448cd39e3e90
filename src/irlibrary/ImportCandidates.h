#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tonvik::userir
{
/** The files an import will try, in the order it tries to keep them. */
struct ImportCandidates
{
    static constexpr int maxCandidates = 20000;

    juce::StringArray paths;       // natural order, the picked file appended when not found
    juce::String pickedPath;       // the one chosen file, when exactly one existing file was chosen
    bool folderScanned = false;
    juce::String firstFolderName;
    bool cut = false;              // more matching files than maxCandidates

    int pickedPosition() const { return pickedPath.isEmpty() ? -1 : paths.indexOf (pickedPath); }
};

/** Turns what the user chose into candidates: one chosen existing file stands for
    every WAV/AIFF directly in its folder (and is the picked file); a chosen folder
    for every such file directly inside it; other chosen files for themselves. Hidden
    files and subfolders are never read. `shouldStop` is asked before every chosen
    entry and folder entry; false when it stopped the gathering. */
bool gatherImportCandidates (const juce::Array<juce::File>& chosen,
                             const std::function<bool()>& shouldStop,
                             ImportCandidates& out);
} // namespace tonvik::userir
