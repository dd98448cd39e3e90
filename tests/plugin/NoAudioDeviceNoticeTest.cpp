// The Standalone's bar for a missing audio device follows the device manager: shown while
// no device is open (none could be opened, none was chosen, it closed on its own), hidden
// while one plays, and its button opens the audio settings.
#include "plugin/NoAudioDeviceNotice.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using tonvik::test::pumpMessagesUntil;

/** An output device that opens only while `opens` is set, and can close on its own. */
class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& name, bool canOpen) : juce::AudioIODevice (name, "Fake"), opens (canOpen) {}
    ~FakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        isOpenNow = opens;
        return opens ? juce::String() : juce::String ("the device is in use");
    }
    void close() override { stop(); isOpenNow = false; }
    bool isOpen() override { return isOpenNow; }
    void start (juce::AudioIODeviceCallback* c) override
    {
        if (c != nullptr)
            c->audioDeviceAboutToStart (this);
        callback = c;
    }
    void stop() override
    {
        if (auto* c = std::exchange (callback, nullptr))
            c->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    void closeOnItsOwn() { close(); }

private:
    bool opens;
    bool isOpenNow = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class FakeType final : public juce::AudioIODeviceType
{
public:
    FakeType() : juce::AudioIODeviceType ("Fake") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool input) const override { return input ? juce::StringArray() : juce::StringArray ("Out"); }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool input) const override { return d != nullptr && ! input ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String&) override
    {
        return output.isEmpty() ? nullptr : new FakeDevice (output, opens);
    }

    bool opens = false;
};
} // namespace

TEST (NoAudioDeviceNotice, ShowsWhileNoDeviceIsOpenAndItsButtonOpensTheSettings)
{
    juce::AudioDeviceManager devices;
    auto type = std::make_unique<FakeType>();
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
