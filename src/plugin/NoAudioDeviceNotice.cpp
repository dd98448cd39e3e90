/*
 * Shows a warning bar while the audio device manager has no open device, and hides it otherwise.
 * The manager's change messages lead to update, which compares the device's state with the bar's
 * visibility and tells the owner only when that flips. The manager is held by reference and must
 * outlive the bar, whose destructor unregisters from it.
 */
#include "plugin/NoAudioDeviceNotice.h"

namespace tonvik::plugin
{
namespace
{
const juce::Colour alert { 0xffd90429 };
const juce::Colour buttonBody { 0xff2d2d2d };
} // namespace

NoAudioDeviceNotice::NoAudioDeviceNotice (juce::AudioDeviceManager& d, std::function<void()> openSettings)
    : devices (d)
{
    message.setText ("No audio device is open: Tonvik makes no sound.", juce::dontSendNotification);
    message.setFont (juce::Font (15.0f));
    message.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (message);

    settingsButton.onClick = std::move (openSettings);
    settingsButton.setColour (juce::TextButton::buttonColourId, buttonBody);
    settingsButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    settingsButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (settingsButton);

    setOpaque (true);
    // Set directly, without onVisibilityChange, which no owner can have assigned yet: the owner
    // has to read the first state itself.
    setVisible (! hasOpenDevice());
    devices.addChangeListener (this);
}

NoAudioDeviceNotice::~NoAudioDeviceNotice()
{
    devices.removeChangeListener (this);
}

void NoAudioDeviceNotice::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    g.fillAll (alert.darker (0.6f));
    g.setColour (alert);
    g.fillRect (area.removeFromLeft (4));
}

void NoAudioDeviceNotice::resized()
{
    // At 800 by 36 the reduced area spans x 14 to 790, the extra 4 clearing the painted stripe.
    // The button takes 640 to 790 and the message 14 to 630.
    auto area = getLocalBounds().reduced (10, 5).withTrimmedLeft (4);
    settingsButton.setBounds (area.removeFromRight (150));
    message.setBounds (area.withTrimmedRight (10));
}

void NoAudioDeviceNotice::changeListenerCallback (juce::ChangeBroadcaster*)
{
    update();
}

// A device whose server went away (JACK's) stays the current one, closed.
bool NoAudioDeviceNotice::hasOpenDevice() const
{
    auto* device = devices.getCurrentAudioDevice();
    return device != nullptr && device->isOpen();
}

void NoAudioDeviceNotice::update()
{
    const auto show = ! hasOpenDevice();
    if (show == isVisible())
        return;
    setVisible (show);
    if (onVisibilityChange)
        onVisibilityChange();
}
} // namespace tonvik::plugin
