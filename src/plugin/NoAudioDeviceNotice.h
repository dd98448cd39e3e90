#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tonvik::plugin
{
/** The Standalone window's bar that says no audio device is open, with a button to the
    audio settings. It follows the device manager: visible while no device is open. */
class NoAudioDeviceNotice : public juce::Component,
                            private juce::ChangeListener
{
public:
    NoAudioDeviceNotice (juce::AudioDeviceManager& devices, std::function<void()> openSettings);
    ~NoAudioDeviceNotice() override;

    /** Called after the bar was shown or hidden, so that its window can make room. */
    std::function<void()> onVisibilityChange;

    static constexpr int height = 36;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label message;
    juce::TextButton settingsButton { "Audio Settings..." };

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void update();
    bool hasOpenDevice() const;

    juce::AudioDeviceManager& devices;
};
} // namespace tonvik::plugin
