#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The preset store: preset folders under the user's library, factory presets and preset loading. */
class PresetManager
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& state, juce::String productFolderName);

    /** The file a preset name ("Factory/Default", "User/My Sound") refers to; may not exist. */
    juce::File resolvePresetName (const juce::String& presetName) const;

    /** Loads a preset file into the parameter tree; false when it could not be read. */
    bool loadPreset (const juce::File& file);

    juce::File getPresetRoot() const { return presetRoot; }

    std::function<bool (const juce::ValueTree&)> onLoadState;
    std::function<void (juce::ValueTree&)> onSaveState;

private:
    juce::AudioProcessorValueTreeState& apvts;
    juce::File presetRoot;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
