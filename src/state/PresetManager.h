#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** The processor's owner of the preset files: the preset root with its "Factory" and "User"
    folders, the factory presets kept equal to the copies compiled in, name resolution and loading. */
class PresetManager
{
public:
    /** Creates the folders, installs the factory presets (first instance of the process) and
        brings them up to date (every instance). Never throws; failures set `factoryInstallFailed`. */
    PresetManager (juce::AudioProcessorValueTreeState& parameters, const juce::String& productFolder);

    /** The file a preset name ("Factory/Default", "User/My Sound", "My Sound.zlm") refers to; it
        need not exist. An empty File when the name is refused. */
    juce::File resolvePresetFile (const juce::String& name) const;

    /** Reads, checks and applies a preset file; true when applied. The stored bypass is never applied. */
    bool loadPresetFile (const juce::File& file);

    const juce::File& getPresetRoot() const noexcept { return presetRoot; }

    /** Takes over the "USER_CABS" part of a loaded preset; false refuses the load. */
    std::function<bool (const juce::ValueTree&)> onLoadState;
    /** Adds the "USER_CABS" part to a tree about to be saved as a user preset. */
    std::function<void (juce::ValueTree&)> onSaveState;

    juce::AudioProcessorValueTreeState& parameters;
    const juce::File presetRoot;
    const juce::String productFolder;

    static constexpr juce::int64 maxPresetFileBytes = 4194304;

    /** Process-wide: set by the first instance before it installs the factory presets. */
    static inline std::atomic<bool> factoryInstallAttempted { false };
    /** Process-wide: the last factory preset check did not complete. */
    static inline std::atomic<bool> factoryInstallFailed { false };

private:
    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};

namespace tonvik::state
{
/** Older data folders that may hold presets beyond the preset root; none at present. */
juce::Array<juce::File> presetDataFolders();
} // namespace tonvik::state
