/*
 * Loads the built plug-in library with dlopen and plays the host's part towards it: construction
 * looks up the descriptor, instantiates it and connects the ports, and the other methods work on
 * that one instance. Messages go in as atoms forged into the input buffer, and what the plug-in
 * answers is read from the output buffer after run. One URI table serves the plug-in, its editor
 * and the host's own comparisons, so ids agree among them but mean nothing to another host object.
 * Callers check isValid first, since runBlock, savedState and restoreState use the instance
 * without a check.
 */
#include "Lv2DirectHost.h"

#include "HostingSupport.h"

#include <juce_events/juce_events.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <dlfcn.h>

#include <vector>

namespace tonvik::hosting
{
// Each failed step returns early and leaves handle null, which isValid reports and the destructor
// copes with.
Lv2DirectHost::Lv2DirectHost (bool activateAtStart)
{
    const auto bundle = lv2Folder().getChildFile ("Tonvik.lv2");
    // RTLD_NOW makes an unresolved symbol fail here, at load, instead of in the middle of a test;
    // RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
    library = dlopen (bundle.getChildFile ("libTonvik.so").getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return;

    using DescriptorFunction = const LV2_Descriptor* (*) (uint32_t);
    if (auto* entry = reinterpret_cast<DescriptorFunction> (dlsym (library, "lv2_descriptor")))
        descriptor = entry (0);
    if (descriptor == nullptr)
        return;

    // The zeroed entry ends the list, as the null pointer ends the features below. The block
    // length is passed by address, so it points at a member, which outlives this constructor.
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapping { LV2_URID__map, &mapFeature };
    const LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature* features[] { &mapping, &bounded, &optionsFeature, nullptr };

    // LV2 wants the bundle path to end in a slash.
    const auto bundlePath = bundle.getFullPathName() + "/";
    handle = descriptor->instantiate (descriptor, sampleRate, bundlePath.toRawUTF8(), features);
    if (handle != nullptr && descriptor->extension_data != nullptr)
        state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    if (handle != nullptr)
    {
        // Ports are connected before activation, so that no run can meet an unconnected one.
        connectPorts();
        if (activateAtStart)
            activate();
    }
}

// Ports as the TTL numbers them: two audio inputs, two outputs, the atom input and
// output, latency, free-wheeling and enabled.
void Lv2DirectHost::connectPorts()
{
    // Buffers 0 and 1 are the inputs, 2 and 3 the outputs, which is why output() adds 2 to its
    // channel. The plug-in keeps these addresses, so the vectors must not be resized once
    // connected.
    audio.assign (4, std::vector<float> ((size_t) blockLength, 0.0f));
    for (uint32_t port = 0; port < 4; ++port)
        descriptor->connect_port (handle, port, audio[port].data());
    // 64-bit elements give the alignment atoms need; 4096 of them make 32768 bytes.
    inputSequence.assign (4096, 0);
    outputSequence.assign (4096, 0);
    descriptor->connect_port (handle, 4, inputSequence.data());
    descriptor->connect_port (handle, 5, outputSequence.data());
    descriptor->connect_port (handle, 6, &latency);
    descriptor->connect_port (handle, 7, &freeWheeling);
    descriptor->connect_port (handle, 8, &enabled);
}

// Forges the messages into one sequence, runs the plug-in once and collects the patch:Set objects
// it wrote. The audio inputs are left as they are, so a caller can fill them beforehand.
Lv2DirectHost::SentValues Lv2DirectHost::runBlock (const std::vector<HostMessage>& messages)
{
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &mapFeature);
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (inputSequence.data()), inputSequence.size() * sizeof (uint64_t));
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    for (const auto& message : messages)
    {
        LV2_Atom_Forge_Frame frame;
        // All messages carry frame 0, so they take effect in the order given, at the start of the
        // block.
        lv2_atom_forge_frame_time (&forge, 0);
        if (message.kind == HostMessage::Kind::position)
        {
            // As Qtractor sends it with every block.
            lv2_atom_forge_object (&forge, &frame, 0, map (LV2_TIME__Position));
            lv2_atom_forge_key (&forge, map (LV2_TIME__frame));
            lv2_atom_forge_long (&forge, 0);
            lv2_atom_forge_key (&forge, map (LV2_TIME__speed));
            lv2_atom_forge_float (&forge, (float) message.value);
            lv2_atom_forge_key (&forge, map (LV2_TIME__bar));
            lv2_atom_forge_long (&forge, 0);
            lv2_atom_forge_key (&forge, map (LV2_TIME__beat));
            lv2_atom_forge_double (&forge, 1.0);
            lv2_atom_forge_key (&forge, map (LV2_TIME__barBeat));
            lv2_atom_forge_float (&forge, 0.0f);
            lv2_atom_forge_key (&forge, map (LV2_TIME__beatUnit));
            lv2_atom_forge_int (&forge, 4);
            lv2_atom_forge_key (&forge, map (LV2_TIME__beatsPerBar));
            lv2_atom_forge_float (&forge, 4.0f);
            lv2_atom_forge_key (&forge, map (LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float (&forge, 120.0f);
            lv2_atom_forge_pop (&forge, &frame);
            continue;
        }

        const auto isGet = message.kind == HostMessage::Kind::get;
        lv2_atom_forge_object (&forge, &frame, 0, map (isGet ? LV2_PATCH__Get : LV2_PATCH__Set));
        // A Get without the property key asks for every parameter, so an empty property is left
        // out, not sent as an empty URI.
        if (message.property.isNotEmpty())
        {
            lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, map (message.property.toRawUTF8()));
        }
        if (! isGet)
        {
            lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
            // A type other than Int or Bool goes out as a Float, whatever URI it names.
            if (message.type == LV2_ATOM__Int)
                lv2_atom_forge_int (&forge, (int32_t) message.value);
            else if (message.type == LV2_ATOM__Bool)
                lv2_atom_forge_bool (&forge, message.value != 0.0);
            else
                lv2_atom_forge_float (&forge, (float) message.value);
        }
        lv2_atom_forge_pop (&forge, &frame);
    }
    // Frames close in the reverse order of opening: each object inside the loop, the sequence
    // last.
    lv2_atom_forge_pop (&forge, &sequence);

    auto* output = reinterpret_cast<LV2_Atom_Sequence*> (outputSequence.data());
    // Before each run the host states the room it offers: the size of the body without the atom
    // header, 32768 - 8 = 32760 bytes, under the type Chunk. The plug-in overwrites both, so they
    // are set anew for every block.
    output->atom.size = (uint32_t) (outputSequence.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
    output->atom.type = map (LV2_ATOM__Chunk);

    descriptor->run (handle, (uint32_t) blockLength);

    SentValues sent;
    // Still a Chunk means the plug-in wrote no sequence, which gives the same empty result as a
    // sequence without events.
    if (output->atom.type != map (LV2_ATOM__Sequence))
        return sent;

    LV2_ATOM_SEQUENCE_FOREACH (output, event)
    {
        if (event->body.type != map (LV2_ATOM__Object))
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object->body.otype != map (LV2_PATCH__Set))
            continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // The closing 0 ends the argument list. A key the object lacks leaves its pointer null,
        // which the next check relies on.
        lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);
        if (property == nullptr || value == nullptr || property->type != map (LV2_ATOM__URID))
            continue;

        // A value of another type keeps its type URI but reads as 0.0.
        SentValue v { unmap (value->type) };
        if (value->type == map (LV2_ATOM__Float))
            v.value = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        else if (value->type == map (LV2_ATOM__Int))
            v.value = reinterpret_cast<const LV2_Atom_Int*> (value)->body;
        else if (value->type == map (LV2_ATOM__Bool))
            v.value = reinterpret_cast<const LV2_Atom_Bool*> (value)->body;
        // Keyed by property, so of several messages for one property in a block the last one
        // stays.
        sent[unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body)] = v;
    }
    return sent;
}

// The size of a sequence counts its body header, so one without events has exactly that size, not
// 0. Before the first run the buffer's type is 0, an id map() never gives, and the answer is
// false.
bool Lv2DirectHost::sentAnEmptySequence()
{
    const auto* output = reinterpret_cast<const LV2_Atom_Sequence*> (outputSequence.data());
    return output->atom.type == map (LV2_ATOM__Sequence) && output->atom.size == sizeof (LV2_Atom_Sequence_Body);
}

// The editor goes first because it was handed the instance, then the instance, and the library
// last, since the cleanup functions are code inside it.
Lv2DirectHost::~Lv2DirectHost()
{
    closeEditor();
    deactivate();
    if (handle != nullptr)
        descriptor->cleanup (handle);
    if (library != nullptr)
        dlclose (library);
}

void Lv2DirectHost::activate()
{
    if (handle != nullptr && ! active && descriptor->activate != nullptr)
        descriptor->activate (handle);
    // Set even when the plug-in has no activate function, so repeated calls do nothing and
    // deactivate keeps its pairing.
    active = handle != nullptr;
}

void Lv2DirectHost::deactivate()
{
    if (handle != nullptr && active && descriptor->deactivate != nullptr)
        descriptor->deactivate (handle);
    active = false;
}

// The fixed seed gives the same noise on each call, between -0.1 and 0.1: a random 0.75 becomes
// 0.05. What the plug-in sends meanwhile is dropped.
void Lv2DirectHost::play (int blocks)
{
    juce::Random random (42);
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (auto& v : audio[(size_t) ch])
                v = random.nextFloat() * 0.2f - 0.1f;
        runBlock();
    }
}

// Refuses a second editor while one is open. The editor's descriptor comes from the same library
// as the instance, and the instance itself is passed along as a feature.
bool Lv2DirectHost::openEditor (void* parentWindow)
{
    if (handle == nullptr || ui != nullptr)
        return false;

    using UiDescriptorFunction = const LV2UI_Descriptor* (*) (uint32_t);
    if (auto* entry = reinterpret_cast<UiDescriptorFunction> (dlsym (library, "lv2ui_descriptor")))
        uiDescriptor = entry (0);
    if (uiDescriptor == nullptr)
        return false;

    const LV2_Feature mapping { LV2_URID__map, &mapFeature };
    const LV2_Feature instance { LV2_INSTANCE_ACCESS_URI, handle };
    const LV2_Feature parent { LV2_UI__parent, parentWindow };
    const LV2_Feature resize { LV2_UI__resize, &resizeFeature };
    const LV2_Feature* features[] { &mapping, &instance, &parent, &resize, nullptr };

    // Port writes from the editor are discarded; the size it asks for arrives through
    // resizeFeature instead.
    const auto write = [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
    const auto bundlePath = lv2Folder().getChildFile ("Tonvik.lv2").getFullPathName() + "/";
    LV2UI_Widget widget = nullptr;
    ui = uiDescriptor->instantiate (uiDescriptor, descriptor->URI, bundlePath.toRawUTF8(), write, this, &widget, features);
    if (ui != nullptr && uiDescriptor->extension_data != nullptr)
        uiIdle = static_cast<const LV2UI_Idle_Interface*> (uiDescriptor->extension_data (LV2_UI__idleInterface));
    return ui != nullptr;
}

void Lv2DirectHost::idleEditor()
{
    if (ui != nullptr && uiIdle != nullptr)
        uiIdle->idle (ui);
}

// The loop tests the time at its end, so even 0 milliseconds gives one turn. Each turn dispatches
// this process's messages for about 10 ms, which must happen on the message thread.
void Lv2DirectHost::idleEditorFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    do
    {
        idleEditor();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    } while (juce::Time::getMillisecondCounter() < end);
}

// Returns at once if that width was the last one asked for; otherwise gives up after 20 seconds.
bool Lv2DirectHost::idleEditorUntilWidth (int width)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (requestedWidth != width && juce::Time::getMillisecondCounter() < deadline)
        idleEditorFor (10);
    return requestedWidth == width;
}

void Lv2DirectHost::closeEditor()
{
    if (ui != nullptr)
        uiDescriptor->cleanup (ui);
    // Cleared so that the destructor's call after an explicit close does nothing, and openEditor
    // may be used again. The last requested size stays readable.
    ui = nullptr;
    uiIdle = nullptr;
}

LV2_URID Lv2DirectHost::map (const char* uri)
{
    // emplace keeps an existing entry, so a URI has one id for the host's lifetime. New ids count
    // up from 1, the first URI getting 1 and the second 2, because LV2 reserves 0 for no id.
    return urids.emplace (uri, (LV2_URID) urids.size() + 1).first->second;
}

// An unknown id gives an empty string.
juce::String Lv2DirectHost::unmap (LV2_URID urid) const
{
    for (const auto& [uri, id] : urids)
        if (id == urid)
            return juce::String::fromUTF8 (uri.c_str());
    return {};
}

namespace
{
struct StoredValue
{
    LV2_URID key = 0;
    // A copy, because the plug-in's pointer need not outlive the store call.
    std::string text;
};

struct RetrievedValue
{
    LV2_URID key = 0;
    LV2_URID type = 0;
    // Borrowed from restoreState, which keeps the text alive until the plug-in's restore returns.
    const std::string* text = nullptr;
};
} // namespace

// Also remembers the key the plug-in stored under, which restoreState needs. A failed save, or one
// storing anything but exactly one value, gives an empty string and leaves the key as it was.
juce::String Lv2DirectHost::savedState()
{
    std::vector<StoredValue> stored;
    const auto store = [] (LV2_State_Handle target, uint32_t key, const void* value, size_t size, uint32_t, uint32_t)
    {
        static_cast<std::vector<StoredValue>*> (target)->push_back ({ key, std::string (static_cast<const char*> (value), size) });
        return LV2_STATE_SUCCESS;
    };

    if (state->save (handle, store, &stored, 0, nullptr) != LV2_STATE_SUCCESS || stored.size() != 1)
        return {};

    stateKey = stored.front().key;
    // Read through c_str, so the text ends at the first null and a stored terminator is not part
    // of it.
    return juce::String::fromUTF8 (stored.front().text.c_str());
}

LV2_State_Status Lv2DirectHost::restoreState (const juce::String& text)
{
    // The key is learned from the plug-in itself, by saving once before the first restore.
    if (stateKey == 0)
        savedState();

    const std::string value = text.toStdString();
    RetrievedValue retrieved { stateKey, map (LV2_ATOM__String), &value };
    const auto retrieve = [] (LV2_State_Handle source, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
    {
        const auto& r = *static_cast<const RetrievedValue*> (source);
        // Null tells the plug-in that nothing is stored under the key it asked for.
        if (key != r.key)
            return nullptr;
        *size = r.text->size() + 1;
        *type = r.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        // The size given above counts the terminating null, as an atom String's does: "abc" is 4
        // bytes.
        return r.text->c_str();
    };

    return state->restore (handle, retrieve, &retrieved, 0, nullptr);
}
} // namespace tonvik::hosting
