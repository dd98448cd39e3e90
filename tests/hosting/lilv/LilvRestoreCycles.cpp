// A host on lilv, as small as it can be: each cycle instantiates the plug-in, restores a saved
// state, runs blocks and frees the instance (lilv unloads the library with it).
//   tonvik_lilv_cycles BUNDLE_DIR [cycles] [blocks]
// With blocks below 0, the cycles run from 0 to 100 blocks each, so that the frees land at
// different points of the work the restore started.
// The state is made once by the first instance: Output -12 dB and Cab 1 = 7 set through patch
// messages, then saved through the plug-in's state interface. The state restored plays user IRs
// whose files are gone, so the plug-in's message thread sets both cab choices back through the
// wrapper's parameter storage, while the host pauses for 0 to 40 ms before the free (in the
// ThreadSanitizer build, a free that is not kept apart from those callbacks is reported).
// Exit status 0 when every cycle ran and every output sample was finite. The plug-in's files go
// to a temporary HOME.
// TONVIK_LILV_VERBOSE=1 prints the state and each cycle's number.
#include "LilvWorld.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using tonvik::lilvhost::pluginUri;
constexpr uint32_t blockSize = 64;
constexpr double sampleRate = 48000.0;
constexpr size_t atomCapacity = 65536;

struct Host : tonvik::lilvhost::LilvBundle
{
    explicit Host (const char* bundleDir) : LilvBundle (bundleDir)
    {
        const auto intType = urids.map (LV2_ATOM__Int);
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        mapFeature = { LV2_URID__map, &mapFeatureData };
        unmapFeature = { LV2_URID__unmap, &unmapFeatureData };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
    }

    int32_t maxBlock = (int32_t) blockSize, minBlock = 1;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;
};

/** One instance with every port connected to buffers of its own. */
struct Instance
{
    explicit Instance (Host& hostIn) : host (hostIn)
    {
        auto* world = host.world;
        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

        instance = lilv_plugin_instantiate (host.plugin, sampleRate, host.features.data());
        if (instance == nullptr)
            return;

        const auto numPorts = lilv_plugin_get_num_ports (host.plugin);
        std::vector<float> defaults (numPorts, 0.0f);
        lilv_plugin_get_port_ranges_float (host.plugin, nullptr, nullptr, defaults.data());
        controls.assign (numPorts, 0.0f);
        audio.assign (numPorts, std::vector<float> (blockSize, 0.0f));
        atoms.assign (numPorts, std::vector<uint64_t> (atomCapacity / sizeof (uint64_t), 0));
        isInput.assign (numPorts, false);
        isAudio.assign (numPorts, false);
        isAtom.assign (numPorts, false);

        for (uint32_t p = 0; p < numPorts; ++p)
        {
            const auto* port = lilv_plugin_get_port_by_index (host.plugin, p);
            isInput[p] = lilv_port_is_a (host.plugin, port, inputClass);
            if (lilv_port_is_a (host.plugin, port, audioClass))
            {
                isAudio[p] = true;
                lilv_instance_connect_port (instance, p, audio[p].data());
            }
            else if (lilv_port_is_a (host.plugin, port, atomClass))
            {
                isAtom[p] = true;
                lilv_instance_connect_port (instance, p, atoms[p].data());
            }
            else if (lilv_port_is_a (host.plugin, port, controlClass))
            {
                controls[p] = std::isnan (defaults[p]) ? 0.0f : defaults[p];
                lilv_instance_connect_port (instance, p, &controls[p]);
            }
            else
                lilv_instance_connect_port (instance, p, nullptr);
        }
        for (auto* node : { audioClass, controlClass, atomClass, inputClass })
            lilv_node_free (node);
    }

    ~Instance()
    {
        if (instance != nullptr)
            lilv_instance_free (instance);
    }

    /** Every atom input empty unless `message` fills it; every atom output as large as it can be. */
    void prepareAtoms (const std::vector<std::pair<const char*, float>>& patchSets = {})
    {
        const auto chunk = host.urids.map (LV2_ATOM__Chunk);
        for (size_t p = 0; p < atoms.size(); ++p)
        {
            if (! isAtom[p])
                continue;
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (atoms[p].data());
            if (! isInput[p])
            {
                seq->atom = { (uint32_t) (atomCapacity - sizeof (LV2_Atom)), chunk };
                continue;
            }
            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &host.mapFeatureData);
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atoms[p].data()), atomCapacity);
            LV2_Atom_Forge_Frame sequenceFrame;
            lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
            for (const auto& [property, value] : patchSets)
            {
                LV2_Atom_Forge_Frame objectFrame;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &objectFrame, 0, host.urids.map (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, host.urids.map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, host.urids.map ((std::string (pluginUri) + ":" + property).c_str()));
                lv2_atom_forge_key (&forge, host.urids.map (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, value);
                lv2_atom_forge_pop (&forge, &objectFrame);
            }
            lv2_atom_forge_pop (&forge, &sequenceFrame);
        }
    }

    /** Runs one block of a quiet sine; false when an output sample is not finite. */
    bool runBlock (uint64_t& sampleCounter)
    {
        for (size_t p = 0; p < audio.size(); ++p)
            if (isAudio[p] && isInput[p])
                for (uint32_t i = 0; i < blockSize; ++i)
                    audio[p][i] = 0.1f * std::sin (0.05f * (float) (sampleCounter + i));
        lilv_instance_run (instance, blockSize);
        sampleCounter += blockSize;
        prepareAtoms();
        for (size_t p = 0; p < audio.size(); ++p)
            if (isAudio[p] && ! isInput[p])
                for (auto sample : audio[p])
                    if (! std::isfinite (sample))
                        return false;
        return true;
    }

    Host& host;
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::vector<std::vector<float>> audio;
    std::vector<std::vector<uint64_t>> atoms;
    std::vector<bool> isInput, isAudio, isAtom;
};

const void* portValue (const char* symbol, void* user, uint32_t* size, uint32_t* type)
{
    auto& instance = *static_cast<Instance*> (user);
    auto* symbolNode = lilv_new_string (instance.host.world, symbol);
    const auto* port = lilv_plugin_get_port_by_symbol (instance.host.plugin, symbolNode);
    lilv_node_free (symbolNode);
    if (port == nullptr)
        return nullptr;
    const auto index = lilv_port_get_index (instance.host.plugin, port);
    if (instance.isAudio[index] || instance.isAtom[index] || ! instance.isInput[index])
        return nullptr;
    *size = sizeof (float);
    *type = instance.host.urids.map (LV2_ATOM__Float);
    return &instance.controls[index];
}

void setPortValue (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
{
    auto& instance = *static_cast<Instance*> (user);
    auto* symbolNode = lilv_new_string (instance.host.world, symbol);
    const auto* port = lilv_plugin_get_port_by_symbol (instance.host.plugin, symbolNode);
    lilv_node_free (symbolNode);
    if (port == nullptr || size != sizeof (float) || type != instance.host.urids.map (LV2_ATOM__Float))
        return;
    instance.controls[lilv_port_get_index (instance.host.plugin, port)] = *static_cast<const float*> (value);
}

/** The state text of an instance set to Output -12 dB and Cab 1 = 7. */
std::string makeStateText (Host& host)
{
    Instance instance (host);
    if (instance.instance == nullptr)
        return {};
    lilv_instance_activate (instance.instance);
    instance.prepareAtoms ({ { "outputGain", -12.0f }, { "cab1Index", 7.0f } });
    uint64_t counter = 0;
    for (int b = 0; b < 4; ++b)
        instance.runBlock (counter);
    lilv_instance_deactivate (instance.instance);

    auto* state = lilv_state_new_from_instance (host.plugin, instance.instance, &host.mapFeatureData,
                                                nullptr, nullptr, nullptr, nullptr,
                                                [] (const char* s, void* u, uint32_t* z, uint32_t* t) { return portValue (s, u, z, t); },
                                                &instance, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                                host.features.data());
    if (state == nullptr)
        return {};
    auto* text = lilv_state_to_string (host.world, &host.mapFeatureData, &host.unmapFeatureData,
                                       state, "urn:tonvik:cycles", nullptr);
    std::string result = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return result;
}
// The framework's text form of a memory block: "<size>.<characters>", each character six bits
// of the block from its lowest bit on.
constexpr char blockAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

std::string blockFromText (const std::string& text)
{
    const auto dot = text.find ('.');
    if (dot == 0 || dot == std::string::npos || dot > 9)
        return {};
    std::string bytes (std::strtoul (text.c_str(), nullptr, 10), '\0');
    for (size_t i = dot + 1, bit = 0; i < text.size(); ++i, bit += 6)
    {
        const auto* found = std::strchr (blockAlphabet, text[i]);
        if (found == nullptr || *found == 0)
            return {};
        for (int b = 0; b < 6; ++b)
            if (((found - blockAlphabet) >> b & 1) != 0 && (bit + b) / 8 < bytes.size())
                bytes[(bit + b) / 8] = (char) (bytes[(bit + b) / 8] | 1 << ((bit + b) % 8));
    }
    return bytes;
}

std::string textFromBlock (const std::string& bytes)
{
    auto text = std::to_string (bytes.size()) + ".";
    for (size_t bit = 0; bit < bytes.size() * 8; bit += 6)
    {
        int value = 0;
        for (int b = 0; b < 6; ++b)
            if ((bit + b) / 8 < bytes.size() && ((unsigned char) bytes[(bit + b) / 8] >> ((bit + b) % 8) & 1) != 0)
                value |= 1 << b;
        text += blockAlphabet[value];
    }
    return text;
}

// The framework's tagged XML block: "VC2!", the text's length (32 bits, little-endian), the
// text and a zero byte.
std::string xmlFromBlock (const std::string& block)
{
    if (block.size() < 9 || block.compare (0, 4, "VC2!") != 0)
        return {};
    return block.substr (8, block.size() - 9);
}

std::string blockFromXml (const std::string& xml)
{
    std::string block = "VC2!";
    for (int shift = 0; shift < 32; shift += 8)
        block += (char) (xml.size() >> shift & 0xff);
    return block + xml + '\0';
}

/** `text` with the part between `open` and `close` replaced by `edit` of it; empty when absent. */
template <typename Edit>
std::string withPartEdited (const std::string& text, const std::string& open, const std::string& close, Edit&& edit)
{
    const auto start = text.find (open);
    const auto end = start == std::string::npos ? start : text.find (close, start + open.size());
    if (end == std::string::npos)
        return {};
    const auto edited = edit (text.substr (start + open.size(), end - start - open.size()));
    if (edited.empty())
        return {};
    return text.substr (0, start + open.size()) + edited + text.substr (end);
}

/** A saved state's text whose active slot plays, in both cabs, a user IR whose file is gone:
    the plug-in falls back to the factory IRs, and its message thread sets both cab choices back
    through the wrapper's parameter storage. */
std::string withUserIRsGone (const std::string& stateText)
{
    return withPartEdited (stateText, "StateString> \"", "\"", [] (const std::string& hostText)
    {
        const auto document = withPartEdited (xmlFromBlock (blockFromText (hostText)), "<STATE_A>", "</STATE_A>", [] (const std::string& slotText)
        {
            const auto slot = withPartEdited (xmlFromBlock (blockFromText (slotText)), "<USER_CABS>", "</USER_CABS>", [] (const std::string&)
            {
                return std::string ("<CAB slot=\"1\" selected=\"1\"><IR path=\"/nonexistent/tonvik-gone-1.wav\"/></CAB>"
                                    "<CAB slot=\"2\" selected=\"1\"><IR path=\"/nonexistent/tonvik-gone-2.wav\"/></CAB>");
            });
            return slot.empty() ? slot : textFromBlock (blockFromXml (slot));
        });
        return document.empty() ? document : textFromBlock (blockFromXml (document));
    });
}
/** Whether an instance that restores `stateText` (cab 1 = 7) tells the host of another cab 1:
    the message thread's callback that the cycles free the instance against. The bound only
    catches "never": under ThreadSanitizer on a busy machine the callback once took over 10 s. */
bool restoredStateSetsTheCabBack (Host& host, const std::string& stateText)
{
    Instance instance (host);
    auto* state = lilv_state_new_from_string (host.world, &host.mapFeatureData, stateText.c_str());
    if (instance.instance == nullptr || state == nullptr)
        return false;
    lilv_instance_activate (instance.instance);
    lilv_state_restore (state, instance.instance, setPortValue, &instance, 0, host.features.data());
    lilv_state_free (state);

    const auto patchSet = host.urids.map (LV2_PATCH__Set);
    const auto patchProperty = host.urids.map (LV2_PATCH__property);
    const auto patchValue = host.urids.map (LV2_PATCH__value);
    const auto intType = host.urids.map (LV2_ATOM__Int);
    const auto floatType = host.urids.map (LV2_ATOM__Float);
    const auto cabChoice = host.urids.map ((std::string (pluginUri) + ":cab1Index").c_str());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (90);
    bool told = false;
    while (! told && std::chrono::steady_clock::now() < deadline)
    {
        instance.prepareAtoms();
        lilv_instance_run (instance.instance, blockSize);
        for (size_t p = 0; p < instance.atoms.size(); ++p)
        {
            if (! instance.isAtom[p] || instance.isInput[p])
                continue;
            const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (instance.atoms[p].data());
            LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
            {
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                if (object->body.otype == patchSet)
                    lv2_atom_object_get (object, patchProperty, &property, patchValue, &value, 0);
                if (property == nullptr || value == nullptr || property->type != host.urids.map (LV2_ATOM__URID)
                     || reinterpret_cast<const LV2_Atom_URID*> (property)->body != cabChoice)
                    continue;
                if (value->type == intType)
                    told = told || reinterpret_cast<const LV2_Atom_Int*> (value)->body != 7;
                else if (value->type == floatType)
                    told = told || reinterpret_cast<const LV2_Atom_Float*> (value)->body != 7.0f;
            }
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    lilv_instance_deactivate (instance.instance);
    return told;
}
} // namespace

int runCycles (const char* bundleDir, int cycles, int blocks);

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s BUNDLE_DIR [cycles] [blocks]\n", argv[0]);
        return 2;
    }
    const int cycles = argc > 2 ? std::atoi (argv[2]) : 200;
    const int blocks = argc > 3 ? std::atoi (argv[3]) : 100;

    // The resampler library that the plug-in links brings in libgomp, which leaves a few bytes
    // behind each time it is unloaded with the plug-in; held here, a leak check sees only ours.
    dlopen ("libgomp.so.1", RTLD_NOW | RTLD_GLOBAL);

    char homeTemplate[] = "/tmp/tonvik-lilv-home-XXXXXX";
    if (mkdtemp (homeTemplate) == nullptr)
        return 2;
    setenv ("HOME", homeTemplate, 1);
    const auto status = runCycles (argv[1], cycles, blocks);
    std::error_code ignored;
    std::filesystem::remove_all (homeTemplate, ignored);
    return status;
}

int runCycles (const char* bundleDir, int cycles, int blocks)
{
    Host host (bundleDir);
    if (host.plugin == nullptr)
    {
        std::fprintf (stderr, "no plug-in %s in %s\n", pluginUri, bundleDir);
        return 2;
    }

    const auto savedText = makeStateText (host);
    if (savedText.find ("StateString") == std::string::npos)
    {
        std::fprintf (stderr, "the first instance gave no state\n");
        return 1;
    }
    const auto stateText = withUserIRsGone (savedText);
    if (stateText.empty())
    {
        std::fprintf (stderr, "the saved state has no user IR libraries where expected\n");
        return 1;
    }
    if (! restoredStateSetsTheCabBack (host, stateText))
    {
        std::fprintf (stderr, "an instance that restored IRs whose files are gone never set its cab back\n");
        return 1;
    }

    const bool verbose = std::getenv ("TONVIK_LILV_VERBOSE") != nullptr;
    if (verbose)
        std::printf ("%s\n", stateText.c_str());

    const auto start = std::chrono::steady_clock::now();
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        if (verbose)
            std::fprintf (stderr, "cycle %d\n", cycle);
        Instance instance (host);
        if (instance.instance == nullptr)
        {
            std::fprintf (stderr, "cycle %d: no instance\n", cycle);
            return 1;
        }
        lilv_instance_activate (instance.instance);
        auto* state = lilv_state_new_from_string (host.world, &host.mapFeatureData, stateText.c_str());
        if (state == nullptr)
        {
            std::fprintf (stderr, "cycle %d: the state does not parse\n", cycle);
            return 1;
        }
        lilv_state_restore (state, instance.instance, setPortValue, &instance, 0, host.features.data());
        lilv_state_free (state);

        instance.prepareAtoms();
        uint64_t counter = 0;
        const int blocksNow = blocks >= 0 ? blocks : (cycle % 7 == 0 ? 100 : cycle % 5);
        for (int b = 0; b < blocksNow; ++b)
            if (! instance.runBlock (counter))
            {
                std::fprintf (stderr, "cycle %d, block %d: output not finite\n", cycle, b);
                return 1;
            }
        std::this_thread::sleep_for (std::chrono::milliseconds (4 * (cycle % 11)));
        lilv_instance_deactivate (instance.instance);
    }

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    std::printf ("%d cycles of restore, %s blocks of %u and free: %.1f s\n", cycles,
                 blocks >= 0 ? std::to_string (blocks).c_str() : "0 to 100", blockSize, seconds);
    return 0;
}
