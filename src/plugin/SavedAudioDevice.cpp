#include "plugin/SavedAudioDevice.h"

namespace tonvik::plugin
{
bool namesNoDevice (const juce::XmlElement& savedSetup)
{
    return savedSetup.hasTagName ("DEVICESETUP")
           && savedSetup.getStringAttribute ("audioDeviceName").isEmpty()
           && savedSetup.getStringAttribute ("audioInputDeviceName").isEmpty()
           && savedSetup.getStringAttribute ("audioOutputDeviceName").isEmpty();
}

bool openDefaultForEmptySavedDevice (juce::AudioDeviceManager& devices, int numInputChannels, int numOutputChannels)
{
    if (devices.getCurrentAudioDevice() != nullptr)
        return false;

    // The setup read at start; the framework keeps it while no device is chosen by hand.
    const auto saved = devices.createStateXml();
    if (saved == nullptr || ! namesNoDevice (*saved))
        return false;

    // Without a setup the framework picks the current type (the saved one) while it lists devices.
    devices.initialise (numInputChannels, numOutputChannels, nullptr, false);
    return devices.getCurrentAudioDevice() != nullptr;
}
} // namespace tonvik::plugin
