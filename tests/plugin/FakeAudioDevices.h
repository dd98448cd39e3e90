/*
 * Stands in for audio hardware: FakeType lists named outputs and creates a FakeDevice for a name
 * it knows, and the device goes through open, start, stop and close without delivering any audio.
 * The type's `opens` is copied into a device at creation, so it has to be set before createDevice;
 * changing it later leaves existing devices as they were.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <utility>

namespace tonvik::test
{
/** An output device that opens only while `opens` is set, and can close on its own. */
class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& name, const juce::String& typeName, bool canOpen)
        : juce::AudioIODevice (name, typeName), opens (canOpen) {}
    // A callback still attached hears that the device stopped before the object is gone.
    ~FakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        // JUCE reads an empty string as success. On refusal the device stays closed and the text
        // is the error.
        isOpenNow = opens;
        return opens ? juce::String() : juce::String ("the device is in use");
    }
    void close() override { stop(); isOpenNow = false; }
    bool isOpen() override { return isOpenNow; }
    void start (juce::AudioIODeviceCallback* c) override
    {
        // The callback is told before it is stored, so isPlaying() is still false during
        // audioDeviceAboutToStart.
        if (c != nullptr)
            c->audioDeviceAboutToStart (this);
        callback = c;
    }
    void stop() override
    {
        // The pointer is emptied before the call, so a second stop(), or one made from inside
        // audioDeviceStopped(), notifies nobody.
        if (auto* c = std::exchange (callback, nullptr))
            c->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // A bit mask: 3 sets bits 0 and 1, the left and right channels.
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

/** A device type with the output devices `outputs` (the first the default) and no inputs. */
class FakeType final : public juce::AudioIODeviceType
{
public:
    FakeType (const juce::String& name, const juce::StringArray& outputs)
        : juce::AudioIODeviceType (name), outputNames (outputs) {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool input) const override { return input ? juce::StringArray() : outputNames; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool input) const override
    {
        // A name that is not in the list gives -1 as well, from indexOf.
        return d != nullptr && ! input ? outputNames.indexOf (d->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String&) override
    {
        // The caller owns the new device.
        return outputNames.contains (output) ? new FakeDevice (output, getTypeName(), opens) : nullptr;
    }

    juce::StringArray outputNames;
    bool opens = false;
};
} // namespace tonvik::test
