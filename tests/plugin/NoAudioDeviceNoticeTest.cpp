// The Standalone's bar for a missing audio device follows the device manager: shown while
// no device is open (none could be opened, none was chosen, it closed on its own), hidden
// while one plays, and its button opens the audio settings.
#include "FakeAudioDevices.h"
#include "plugin/NoAudioDeviceNotice.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using tonvik::test::FakeDevice;
using tonvik::test::pumpMessagesUntil;

TEST (NoAudioDeviceNotice, ShowsWhileNoDeviceIsOpenAndItsButtonOpensTheSettings)
{
    juce::AudioDeviceManager devices;
    auto type = std::make_unique<tonvik::test::FakeType> ("Fake", juce::StringArray ("Out"));
    auto& fake = *type;
    devices.addAudioDeviceType (std::move (type));
    devices.initialise (0, 2, nullptr, true);
    ASSERT_EQ (devices.getCurrentAudioDevice(), nullptr) << "the only device could not open";

    int settingsOpened = 0, visibilityChanges = 0;
    tonvik::plugin::NoAudioDeviceNotice notice (devices, [&settingsOpened] { ++settingsOpened; });
    notice.onVisibilityChange = [&visibilityChanges] { ++visibilityChanges; };
    notice.setBounds (0, 0, 600, tonvik::plugin::NoAudioDeviceNotice::height);
    EXPECT_TRUE (notice.isVisible());
    EXPECT_TRUE (notice.message.getText().contains ("No audio device"));
    EXPECT_TRUE (notice.settingsButton.isVisible());
    EXPECT_FALSE (notice.settingsButton.getBounds().isEmpty());

    notice.settingsButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return settingsOpened == 1; }));

    // The user picks a device that opens.
    fake.opens = true;
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = "Out";
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! notice.isVisible(); }));
    EXPECT_EQ (visibilityChanges, 1);

    // It closes on its own, as a JACK device does when its server shuts down: it stays the current one.
    dynamic_cast<FakeDevice&> (*devices.getCurrentAudioDevice()).closeOnItsOwn();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return notice.isVisible(); }));
    EXPECT_EQ (visibilityChanges, 2);

    // Opened again, then "<< none >>" chosen in the settings.
    devices.closeAudioDevice();
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! notice.isVisible(); }));
    setup.outputDeviceName = {};
    devices.setAudioDeviceSetup (setup, true);
    ASSERT_EQ (devices.getCurrentAudioDevice(), nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return notice.isVisible(); }));
    EXPECT_EQ (visibilityChanges, 4);
}
