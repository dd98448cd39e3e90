#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace tonvik::plugin
{
/** True when a saved audio setup names a device type but no device: it was saved while that
    type listed none (JACK without its server). */
bool namesNoDevice (const juce::XmlElement& savedSetup);

/** Called after the framework opened the saved audio setup. The framework opens a saved device
    that is missing as the saved type's default, but one saved empty as none at all: this opens
    the default as a first start does, of the saved type when it lists devices now, else of the
    first type that does. The saved setup stays the one kept for the next start. True when a
    device was opened. */
bool openDefaultForEmptySavedDevice (juce::AudioDeviceManager& devices, int numInputChannels, int numOutputChannels);
} // namespace tonvik::plugin
