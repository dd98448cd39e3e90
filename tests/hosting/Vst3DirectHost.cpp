/*
 * Loads the plug-in's shared library and drives its component and edit controller through the VST3
 * interfaces themselves. The constructor works in stages, from module entry and factory to
 * component, controller and connection, and returns at the first failure, so the destructor tests
 * each pointer before releasing it. The state calls go straight to the component or controller and
 * need a fully built host. Two flags let a caller disconnect or terminate early without the
 * destructor doing it again.
 */
#include "Vst3DirectHost.h"
#include "HostingSupport.h"

#include <public.sdk/source/common/memorystream.h>

#include <dlfcn.h>

#include <cstring>

namespace tonvik::hosting
{
namespace
{
void fill (Steinberg::MemoryStream& stream, const juce::MemoryBlock& bytes)
{
    stream.write (const_cast<void*> (bytes.getData()), (Steinberg::int32) bytes.getSize(), nullptr);
    // Writing leaves the position at the end; without the rewind the reader would get no bytes.
    stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
}
} // namespace

Vst3DirectHost::Vst3DirectHost()
{
    const auto binary = vst3Bundle().getChildFile ("Contents/x86_64-linux/Tonvik.so");
    library = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return;

    using Entry = bool (*) (void*);
    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto* entry = reinterpret_cast<Entry> (dlsym (library, "ModuleEntry"));
    auto* getFactory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));
    // The order counts: the module entry runs with the library handle before the factory is
    // requested, and a failure skips the calls after it.
    if (entry == nullptr || getFactory == nullptr || ! entry (library) || (factory = getFactory()) == nullptr)
        return;

    for (Steinberg::int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        Steinberg::PClassInfo info;
        if (factory->getClassInfo (i, &info) == Steinberg::kResultOk && std::strcmp (info.category, "Audio Module Class") == 0)
            factory->createInstance (info.cid, Steinberg::Vst::IComponent::iid, reinterpret_cast<void**> (&component));
    }
    if (component == nullptr || component->initialize (nullptr) != Steinberg::kResultOk)
        return;

    Steinberg::TUID controllerId;
    if (component->getControllerClassId (controllerId) != Steinberg::kResultOk
         || factory->createInstance (controllerId, Steinberg::Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != Steinberg::kResultOk
         || controller->initialize (nullptr) != Steinberg::kResultOk)
        return;

    // Each successful query adds a reference, which the destructor releases.
    component->queryInterface (Steinberg::Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
    controller->queryInterface (Steinberg::Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        connected = true;
    }
}

// Takes things down from users to owners: the links are cut while both ends live, the controller
// ends before the component, and the library is unloaded last because the objects' code lies in
// it.
Vst3DirectHost::~Vst3DirectHost()
{
    disconnectComponents();
    for (auto* point : { componentPoint, controllerPoint })
        if (point != nullptr)
            point->release();
    if (controller != nullptr)
    {
        terminateController();
        controller->release();
    }
    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
    if (factory != nullptr)
        factory->release();
    if (library != nullptr)
    {
        if (auto* exit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit")))
            exit();
        dlclose (library);
    }
}

juce::MemoryBlock Vst3DirectHost::getState()
{
    Steinberg::MemoryStream stream;
    if (component->getState (&stream) != Steinberg::kResultOk)
        return {};
    return juce::MemoryBlock (stream.getData(), (size_t) stream.getSize());
}

Steinberg::tresult Vst3DirectHost::setState (const juce::MemoryBlock& bytes)
{
    Steinberg::MemoryStream stream;
    fill (stream, bytes);
    return component->setState (&stream);
}

void Vst3DirectHost::disconnectComponents()
{
    // The flag is set only when both points exist, so they need no null check past here.
    if (! connected)
        return;
    connected = false;
    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
}

Steinberg::tresult Vst3DirectHost::terminateController()
{
    // A second call, such as the destructor's after a test has terminated the controller, reports
    // success without reaching it.
    if (controllerTerminated)
        return Steinberg::kResultOk;
    controllerTerminated = true;
    return controller->terminate();
}

Steinberg::tresult Vst3DirectHost::setComponentState (const juce::MemoryBlock& bytes)
{
    Steinberg::MemoryStream stream;
    fill (stream, bytes);
    return controller->setComponentState (&stream);
}
} // namespace tonvik::hosting
