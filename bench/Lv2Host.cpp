/*
 * Drives LV2 plug-ins through lilv, from discovery to finished blocks. One world holds the loaded
 * bundles and the URID table, and the instances keep a reference to it, so it has to outlive them.
 * Construction instantiates the plug-in, connects its ports to memory the instance owns, then
 * activates it. After that, callers fill the audio inputs, set controls, or queue a path message,
 * and a run hands these to the plug-in through the connected memory. Worker answers collect in a
 * list that the same run empties after the plug-in's block.
 */
#include "Lv2Host.h"

#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <cmath>
#include <cstring>

namespace tonvik::bench
{
Lv2World::Lv2World (const std::string& extraBundle)
{
    world = lilv_world_new();
    lilv_world_load_all (world);
    if (! extraBundle.empty())
    {
        // LV2 identifies a bundle by its folder URI with a trailing slash, hence the one appended
        // here.
        auto* uri = lilv_new_file_uri (world, nullptr, (extraBundle + "/").c_str());
        lilv_world_load_bundle (world, uri);
        lilv_node_free (uri);
    }
    // The map callback is a plain C function, so the world travels as its handle and the lambda
    // captures nothing.
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<Lv2World*> (self)->map (uri); };
}

Lv2World::~Lv2World()
{
    lilv_world_free (world);
}

// The result belongs to the world and must not be freed; it is null when no loaded bundle has this
// URI. Only the lookup node is temporary.
const LilvPlugin* Lv2World::find (const std::string& uri) const
{
    auto* node = lilv_new_uri (world, uri.c_str());
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    return plugin;
}

uint32_t Lv2World::map (const char* uri)
{
    const std::lock_guard<std::mutex> lock (mapLock);
    // Ids start at 1 because LV2 reserves 0 for "no URID". A known URI keeps its first id, since
    // emplace leaves an existing entry alone: the first URI gets 1, the second 2, and asking for
    // the first again returns 1.
    return urids.emplace (uri, (uint32_t) urids.size() + 1).first->second;
}

namespace
{
// Bytes per atom port, 65536, allocated as 8192 words of 64 bits so that the atoms in it start on
// the 8-byte boundary LV2 requires.
constexpr size_t atomCapacity = 1 << 16;

bool isA (LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port, const char* classUri)
{
    auto* node = lilv_new_uri (world, classUri);
    const auto result = lilv_port_is_a (plugin, port, node);
    lilv_node_free (node);
    return result;
}
} // namespace

// A null plug-in or a failed instantiation leaves the instance pointer null, which is what isValid
// reports.
Lv2Instance::Lv2Instance (Lv2World& w, const LilvPlugin* plugin, double sampleRate, int blockSize)
    : host (w), blockLength (blockSize), rate ((float) sampleRate)
{
    if (plugin == nullptr)
        return;

    const auto intType = host.map (LV2_ATOM__Int), floatType = host.map (LV2_ATOM__Float);
    sequenceType = host.map (LV2_ATOM__Sequence);
    chunkType = host.map (LV2_ATOM__Chunk);
    // The entries point at members, not locals, so the values stay readable for as long as the
    // instance lives. The all-zero entry ends the list.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, host.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, host.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, host.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, host.map (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapping { LV2_URID__map, &host.mapFeature };
    const LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
    const LV2_Feature scheduling { LV2_WORKER__schedule, &schedule };
    const LV2_Feature* features[] { &mapping, &bounded, &optionsFeature, &scheduling, nullptr };

    instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (instance == nullptr)
        return;
    // Null when the plug-in has no worker interface; run then skips the answer phase. It is also
    // still null during instantiation, so a job scheduled that early is refused.
    worker = static_cast<const LV2_Worker_Interface*> (lilv_instance_get_extension_data (instance, LV2_WORKER__interface));

    auto* world = host.world;
    const auto count = lilv_plugin_get_num_ports (plugin);
    // Sized once before the ports are connected, because the plug-in keeps the address of its
    // element and a later resize would leave it dangling.
    controls.assign (count, 0.0f);
    std::vector<float> minima (count), maxima (count), defaults (count);
    lilv_plugin_get_port_ranges_float (plugin, minima.data(), maxima.data(), defaults.data());

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* lilvPort = lilv_plugin_get_port_by_index (plugin, i);
        Port port;
        port.index = i;
        port.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, lilvPort));
        port.input = isA (world, plugin, lilvPort, LV2_CORE__InputPort);
        port.audio = isA (world, plugin, lilvPort, LV2_CORE__AudioPort);
        port.control = isA (world, plugin, lilvPort, LV2_CORE__ControlPort);
        port.atom = isA (world, plugin, lilvPort, LV2_ATOM__AtomPort);

        if (port.audio)
        {
            auto& buffers = port.input ? audioIn : audioOut;
            buffers.emplace_back ((size_t) blockSize, 0.0f);
            lilv_instance_connect_port (instance, i, buffers.back().data());
        }
        else if (port.control)
        {
            // lilv reports NaN for a port without a default; such a port starts at zero.
            controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else if (port.atom)
        {
            // Buffers are added in port order without storing their index; run relies on that same
            // order to pair them with ports.
            atomBuffers.push_back (std::make_unique<std::vector<uint64_t>> (atomCapacity / sizeof (uint64_t)));
            port.index = i;
            lilv_instance_connect_port (instance, i, atomBuffers.back()->data());
        }
        ports.push_back (port);
    }
    // Each audio buffer keeps its storage when the list around it grows, so the connections hold.
    lilv_instance_activate (instance);
}

Lv2Instance::~Lv2Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

// Writes straight into the float the plug-in is connected to, so the next run sees it. The value
// is not clamped to the port's range.
bool Lv2Instance::setControl (const char* symbol, float value)
{
    for (const auto& port : ports)
        if (port.control && port.input && port.symbol == symbol)
        {
            controls[port.index] = value;
            return true;
        }
    return false;
}

// Covers input and output ports. An unknown symbol gives 0, which looks the same as a port whose
// value is 0.
float Lv2Instance::control (const char* symbol) const
{
    for (const auto& port : ports)
        if (port.control && port.symbol == symbol)
            return controls[port.index];
    return 0.0f;
}

void Lv2Instance::setPathProperty (const char* propertyUri, const std::string& path)
{
    // Forged once into a buffer of its own; the next run copies it into the input sequence.
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &host.mapFeature);
    // Replaces a message that no run has taken yet. The 4096 extra bytes leave room for the
    // object's headers and keys around the path.
    pendingMessage.assign (4096 + path.size(), 0);
    lv2_atom_forge_set_buffer (&forge, pendingMessage.data(), pendingMessage.size());
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object (&forge, &frame, 0, host.map (LV2_PATCH__Set));
    lv2_atom_forge_key (&forge, host.map (LV2_PATCH__property));
    lv2_atom_forge_urid (&forge, host.map (propertyUri));
    lv2_atom_forge_key (&forge, host.map (LV2_PATCH__value));
    lv2_atom_forge_path (&forge, path.c_str(), (uint32_t) path.size() + 1);
    lv2_atom_forge_pop (&forge, &frame);
    const auto* atom = reinterpret_cast<const LV2_Atom*> (pendingMessage.data());
    // Cuts the spare room off, leaving the 8-byte atom header and its body: a body of 100 bytes
    // leaves 108. run uses this length for its copy and its size sum.
    pendingMessage.resize (sizeof (LV2_Atom) + atom->size);
}

// Finds the key by asking the plug-in to save, noting where it stores a string, then restores with
// the new text under that key.
bool Lv2Instance::restoreStringState (const std::string& text)
{
    const auto* descriptor = instance != nullptr ? lilv_instance_get_descriptor (instance) : nullptr;
    const auto* state = descriptor != nullptr && descriptor->extension_data != nullptr
                            ? static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface))
                            : nullptr;
    if (state == nullptr)
        return false;

    struct Exchange
    {
        uint32_t stringType = 0, key = 0;
        const std::string* text = nullptr;
    } exchange { host.map (LV2_ATOM__String), 0, &text };

    const auto store = [] (LV2_State_Handle h, uint32_t key, const void*, size_t, uint32_t type, uint32_t)
    {
        auto& e = *static_cast<Exchange*> (h);
        // The first string wins and other values are accepted but dropped, so the save can finish.
        // Key 0 doubles as "none found".
        if (type == e.stringType && e.key == 0)
            e.key = key;
        return LV2_STATE_SUCCESS;
    };
    const auto handle = lilv_instance_get_handle (instance);
    if (state->save (handle, store, &exchange, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr) != LV2_STATE_SUCCESS || exchange.key == 0)
        return false;

    const auto retrieve = [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
    {
        // Other keys read as absent. The size counts the terminating null, and the text outlives
        // the restore call that reads it.
        auto& e = *static_cast<Exchange*> (h);
        if (key != e.key)
            return nullptr;
        *size = e.text->size() + 1;
        *type = e.stringType;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return e.text->c_str();
    };
    return state->restore (handle, retrieve, &exchange, 0, nullptr) == LV2_STATE_SUCCESS;
}

// Needs a valid instance and no more frames than the block size it was built with, since the audio
// buffers hold just that many.
void Lv2Instance::run (int frames)
{
    bool messageSent = pendingMessage.empty();
    size_t atomIndex = 0;
    for (const auto& port : ports)
    {
        if (! port.atom)
            continue;
        auto* bytes = reinterpret_cast<uint8_t*> (atomBuffers[atomIndex++]->data());
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (bytes);
        if (! port.input)
        {
            // An output port is offered as a chunk whose size is the room after the atom header,
            // 65536 - 8 = 65528. This is reset before every block because the plug-in overwrites
            // it with its own sequence.
            sequence->atom.size = (uint32_t) (atomCapacity - sizeof (LV2_Atom));
            sequence->atom.type = chunkType;
            continue;
        }
        sequence->atom.type = sequenceType;
        // An empty sequence still counts its 8-byte body header; events add to this size.
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
        if (! messageSent)
        {
            auto* event = reinterpret_cast<LV2_Atom_Event*> (bytes + sizeof (LV2_Atom_Sequence));
            event->time.frames = 0;
            std::memcpy (&event->body, pendingMessage.data(), pendingMessage.size());
            // The message's atom header is already part of LV2_Atom_Event, so it is subtracted
            // once. For 108 bytes: 16 + 108 - 8 = 116, padded to 120, giving a sequence size of
            // 128.
            sequence->atom.size += (uint32_t) lv2_atom_pad_size ((uint32_t) (sizeof (LV2_Atom_Event) + pendingMessage.size() - sizeof (LV2_Atom)));
            messageSent = true;
        }
    }
    // Cleared so that the message goes out with one block and is not repeated in the next.
    pendingMessage.clear();
    lilv_instance_run (instance, (uint32_t) frames);

    if (worker != nullptr)
    {
        for (auto& response : responses)
            if (worker->work_response != nullptr)
                worker->work_response (lilv_instance_get_handle (instance), (uint32_t) response.size(), response.data());
        responses.clear();
        // Comes after the answers, as the worker extension expects, and also in blocks that had
        // none.
        if (worker->end_run != nullptr)
            worker->end_run (lilv_instance_get_handle (instance));
    }
}

LV2_Worker_Status Lv2Instance::scheduleWork (LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
{
    auto& self = *static_cast<Lv2Instance*> (handle);
    if (self.worker == nullptr || self.worker->work == nullptr)
        return LV2_WORKER_ERR_UNKNOWN;
    const auto respond = [] (LV2_Worker_Respond_Handle h, uint32_t n, const void* bytes)
    {
        auto& owner = *static_cast<Lv2Instance*> (h);
        const auto* begin = static_cast<const uint8_t*> (bytes);
        // Copied, because the plug-in's bytes need only last for this call while the answer waits
        // until after the block.
        owner.responses.emplace_back (begin, begin + n);
        return LV2_WORKER_SUCCESS;
    };
    return self.worker->work (lilv_instance_get_handle (self.instance), respond, &self, size, data);
}
} // namespace tonvik::bench
