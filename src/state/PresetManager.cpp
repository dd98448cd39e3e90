#include "state/PresetManager.h"

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, juce::String productFolderName)
    : apvts (state),
      presetRoot (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                      .getChildFile ("Library").getChildFile ("Zelmora")
                      .getChildFile (productFolderName).getChildFile ("Presets"))
{
}

juce::File PresetManager::resolvePresetName (const juce::String& presetName) const
{
    return presetRoot.getChildFile (presetName + ".zlm");
}

bool PresetManager::loadPreset (const juce::File&)
{
    juce::ignoreUnused (apvts);
    return false;
}
