// The Standalone opens its saved audio device at start. A setup saved while its type listed no
// device (JACK chosen while no JACK server ran) names the type and no device: it opens that
// type's default device once the type lists devices again, and stays the saved choice.
#include "FakeAudioDevices.h"
#include "plugin/SavedAudioDevice.h"

#include <gtest/gtest.h>

namespace
{
using tonvik::test::FakeType;

const juce::StringArray firstTypeDevices { "A1" };
const juce::StringArray secondTypeDevices { "B1", "B2" };

/** A manager with two types as the framework makes them, the second listing `secondLists`. */
std::unique_ptr<juce::AudioDeviceManager> makeDevices (const juce::StringArray& secondLists)
{
    auto devices = std::make_unique<juce::AudioDeviceManager>();
    for (const auto& [name, outputs] : { std::pair ("First", firstTypeDevices), std::pair ("Second", secondLists) })
    {
        auto type = std::make_unique<FakeType> (name, outputs);
        type->opens = true;
        devices->addAudioDeviceType (std::move (type));
    }
    return devices;
}

/** What the framework saves after the user picked the second type and `output` in the settings. */
std::unique_ptr<juce::XmlElement> savedSetup (const juce::StringArray& secondLists, const juce::String& output)
{
    auto devices = makeDevices (secondLists);
    devices->setCurrentAudioDeviceType ("Second", true);
    if (output.isNotEmpty())
    {
        auto setup = devices->getAudioDeviceSetup();
        setup.outputDeviceName = output;
        EXPECT_EQ (devices->setAudioDeviceSetup (setup, true), juce::String());
    }
    return devices->createStateXml();
}
} // namespace

TEST (SavedAudioDevice, ASetupNamingNoDeviceOpensItsTypesDefault)
{
    const auto savedEmpty = savedSetup ({}, {});
    ASSERT_NE (savedEmpty, nullptr);
    ASSERT_TRUE (tonvik::plugin::namesNoDevice (*savedEmpty)) << savedEmpty->toString();
    ASSERT_EQ (savedEmpty->getStringAttribute ("deviceType"), "Second");

    const auto savedB2 = savedSetup (secondTypeDevices, "B2");
    ASSERT_NE (savedB2, nullptr);
    ASSERT_FALSE (tonvik::plugin::namesNoDevice (*savedB2));
    auto savedGone = std::make_unique<juce::XmlElement> (*savedB2);
    savedGone->setAttribute ("audioOutputDeviceName", "B9");

    const struct
    {
        const char* name;
        const juce::XmlElement* saved;
        juce::StringArray secondListsNow;
        const char* type;
        const char* device;
    } cases[] = {
        { "saved naming none, the type lists devices again", savedEmpty.get(), secondTypeDevices, "Second", "B1" },
        { "saved naming none, the type still lists none", savedEmpty.get(), {}, "First", "A1" },
        { "saved naming a device that is there", savedB2.get(), secondTypeDevices, "Second", "B2" },
        { "saved naming a device that is gone", savedGone.get(), secondTypeDevices, "Second", "B1" },
        { "nothing saved", nullptr, secondTypeDevices, "First", "A1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // As the framework's window opens the saved setup, then as ours follows it.
        auto devices = makeDevices (c.secondListsNow);
        devices->initialise (0, 2, c.saved, true);
        tonvik::plugin::openDefaultForEmptySavedDevice (*devices, 0, 2);

        auto* device = devices->getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_TRUE (device->isOpen());
        EXPECT_EQ (device->getTypeName(), c.type);
        EXPECT_EQ (device->getName(), c.device);

        // What is saved at quit is still the user's choice.
        const auto kept = devices->createStateXml();
        EXPECT_EQ (kept != nullptr, c.saved != nullptr);
        if (kept != nullptr && c.saved != nullptr)
            EXPECT_TRUE (kept->isEquivalentTo (c.saved, false));
    }
}
