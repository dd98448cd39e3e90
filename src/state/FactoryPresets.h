#pragma once

#include "resources/EmbeddedResources.h"
#include "state/PresetPaths.h"

#include <juce_core/juce_core.h>

/** Keeps the factory presets under a preset root equal to the copies compiled into the plug-in. */
namespace tonvik::state
{
/** Name of the marker in the preset root that lists the shipped factory presets. */
inline constexpr const char* shippedPresetsMarkerName = ".zelmora-shipped-presets-v1.txt";

/** Writes one embedded preset, looked up by the variable name derived from `resourceKey`,
    to `target`; an existing file is kept unless `overwrite`. */
bool installFactoryPreset (const juce::String& resourceKey, const juce::File& target, bool overwrite,
                           const resources::ResourceSource& resources = resources::embeddedResourceSource());

/** The first-instance install: "Default.zlm" is always rewritten, every other embedded preset
    is written only where no file exists yet. */
void installFactoryPresets (const juce::File& presetRoot,
                            const resources::ResourceSource& resources = resources::embeddedResourceSource());

/** The per-instance check: rewrites every shipped preset that differs from its embedded bytes and,
    when all are in place, deletes presets an older marker lists that are no longer shipped and
    rewrites the marker. True when all of that completed. */
bool checkFactoryPresets (const juce::File& presetRoot,
                          const std::vector<FactoryPresetEntry>& shipped = factoryPresetList(),
                          const resources::ResourceSource& resources = resources::embeddedResourceSource());
} // namespace tonvik::state
