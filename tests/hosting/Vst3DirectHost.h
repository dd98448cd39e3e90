#pragma once

// The built VST3 module driven directly through its interfaces, as Ardour drives it: the
// module entered, one component and its edit controller made by the factory and connected
// to each other, released and the module left again.
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <juce_core/juce_core.h>

namespace tonvik::hosting
{
class Vst3DirectHost
{
public:
    Vst3DirectHost();
    ~Vst3DirectHost();

    bool isValid() const noexcept { return component != nullptr && controller != nullptr; }

    juce::MemoryBlock getState();

    /** Each call hands over a stream of `bytes` placed at its start, as a host does. */
    Steinberg::tresult setState (const juce::MemoryBlock& bytes);
    Steinberg::tresult setComponentState (const juce::MemoryBlock& bytes);

    Steinberg::Vst::IEditController& editController() { return *controller; }

    /** As hosts do before terminating the two; once. */
    void disconnectComponents();

    /** The edit controller's terminate, called once: the destructor then only releases it. */
    Steinberg::tresult terminateController();

private:
    void* library = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    bool connected = false, controllerTerminated = false;

    JUCE_DECLARE_NON_COPYABLE (Vst3DirectHost)
};
} // namespace tonvik::hosting
