// A host on lilv that offers the block length in each form a host may use (an atom:Int of 4 or
// 8 bytes, atom:Long, atom:Float, atom:Double), or no options, or no bounded block length, and
// runs blocks of many lengths, most of them longer than the length it offered. For each case the
// plug-in must make an instance, make no heap call while it runs, and give the same output as
// an instance of the same case given the same input in blocks of the length it prepared for.
//   tonvik_lilv_blocks BUNDLE_DIR
// Exit status 0 when every case holds; each failure is printed. The plug-in's files go to a
// temporary HOME.
#include "LilvWorld.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TONVIK_LILV_COUNTS_HEAP_CALLS 1
#endif
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TONVIK_LILV_COUNTS_HEAP_CALLS 1
#endif

#if TONVIK_LILV_COUNTS_HEAP_CALLS
// The sanitizer runtime calls these hooks on every allocation and release in the process.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                          void (*) (const volatile void*));
#endif

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using tonvik::lilvhost::pluginUri;
constexpr double sampleRate = 48000.0;
constexpr size_t atomCapacity = 65536;
constexpr uint32_t totalLength = 48000 * 2;
constexpr uint32_t longestBlock = 20000;

thread_local bool countingHeapCalls = false;
std::atomic<long> heapCalls { 0 };

#if TONVIK_LILV_COUNTS_HEAP_CALLS
void noteHeapCall (const volatile void*, size_t)
{
    if (countingHeapCalls)
        heapCalls.fetch_add (1);
}

void noteRelease (const volatile void*)
{
    if (countingHeapCalls)
        heapCalls.fetch_add (1);
}
#endif

/** How the host offers the block length. */
struct Case
{
    const char* name;
    const char* type;            // the maximum's atom type; nullptr offers no maximum
    uint32_t size;               // its size in bytes
    double maximum;
    bool withOptions;            // the options feature at all
    bool bounded;                // buf-size:boundedBlockLength
    bool audacityOptions;        // minimum 1 and nominal as 8-byte Ints beside the maximum, as Audacity gives them
    uint32_t preparedLength;     // the length the plug-in is expected to prepare for
};

const Case cases[] {
    { "atom:Int of 4 bytes", LV2_ATOM__Int, 4, 256, true, true, false, 256 },
    { "atom:Int of 8 bytes", LV2_ATOM__Int, 8, 256, true, true, false, 256 },
    { "atom:Long", LV2_ATOM__Long, 8, 256, true, true, false, 256 },
    { "atom:Float", LV2_ATOM__Float, 4, 256, true, true, false, 256 },
    { "atom:Double", LV2_ATOM__Double, 8, 256, true, true, false, 256 },
    { "no bounded block length", LV2_ATOM__Int, 4, 256, true, false, false, 256 },
    { "options without a block length", nullptr, 0, 0, true, true, false, 1024 },
    { "no options", nullptr, 0, 0, false, true, false, 1024 },
    { "neither options nor a bounded block length", nullptr, 0, 0, false, false, false, 1024 },
    { "Audacity's options (8-byte Ints, a maximum of 2^20)", LV2_ATOM__Int, 8, 1048576, true, true, true, 8192 },
};

using Host = tonvik::lilvhost::LilvBundle;

/** The features and options of one case, kept alive while its instance lives. */
struct Offer
{
    Offer (Host& host, const Case& c)
    {
        const auto key = [&] (const char* uri) { return host.urids.map (uri); };
        const auto typeIs = [&] (const char* uri) { return c.type != nullptr && std::strcmp (c.type, uri) == 0; };
        std::memcpy (maximum, &c.maximum, sizeof (double));
        if (typeIs (LV2_ATOM__Int) || typeIs (LV2_ATOM__Long))
        {
            const auto asInt64 = (int64_t) c.maximum;
            const auto asInt32 = (int32_t) c.maximum;
            std::memcpy (maximum, c.size == 8 ? (const void*) &asInt64 : (const void*) &asInt32, c.size);
        }
        else if (typeIs (LV2_ATOM__Float))
        {
            const auto asFloat = (float) c.maximum;
            std::memcpy (maximum, &asFloat, sizeof (float));
        }
        if (c.type != nullptr)
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key (LV2_BUF_SIZE__maxBlockLength), c.size, key (c.type), maximum });
        if (c.audacityOptions)
        {
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key (LV2_BUF_SIZE__minBlockLength), 8, key (LV2_ATOM__Int), &minimum });
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key (LV2_BUF_SIZE__nominalBlockLength), 8, key (LV2_ATOM__Int), maximum });
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key (LV2_BUF_SIZE__sequenceSize), 4, key (LV2_ATOM__Int), &sequenceSize });
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key (LV2_PARAMETERS__sampleRate), 4, key (LV2_ATOM__Float), &rate });
        }
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

        map = { LV2_URID__map, &host.mapFeatureData };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        features.push_back (&map);
        if (c.withOptions)
            features.push_back (&optionsFeature);
        if (c.bounded)
            features.push_back (&boundedFeature);
        features.push_back (nullptr);
    }

    alignas (8) unsigned char maximum[8] {};
    int64_t minimum = 1;
    int32_t sequenceSize = 8192;
    float rate = (float) sampleRate;
    std::vector<LV2_Options_Option> options;
    LV2_Feature map {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;
};

/** The same stereo noise for every run. */
std::vector<std::vector<float>> makeInput()
{
    std::vector<std::vector<float>> input (2, std::vector<float> (totalLength));
    uint32_t state = 12345;
    for (auto& channel : input)
        for (auto& sample : channel)
        {
            state = state * 1664525u + 1013904223u;
            sample = 0.2f * ((float) (state >> 8) / 16777216.0f - 0.5f);
        }
    return input;
}

struct RunResult
{
    bool instantiated = false;
    long heapCallsWhileRunning = 0;
    std::vector<std::vector<float>> output;
};

/** Runs the whole input through a new instance made as `c` offers, in blocks of the lengths
    `nextLength` gives. */
template <typename NextLength>
RunResult runCase (Host& host, const Case& c, const std::vector<std::vector<float>>& input, NextLength&& nextLength)
{
    RunResult result;
    Offer offer (host, c);
    auto* instance = lilv_plugin_instantiate (host.plugin, sampleRate, offer.features.data());
    if (instance == nullptr)
        return result;
    result.instantiated = true;

    auto* audioClass = lilv_new_uri (host.world, LV2_CORE__AudioPort);
    auto* atomClass = lilv_new_uri (host.world, LV2_ATOM__AtomPort);
    auto* inputClass = lilv_new_uri (host.world, LV2_CORE__InputPort);
    auto* enabledDesignation = lilv_new_uri (host.world, LV2_CORE__enabled);
    const auto numPorts = lilv_plugin_get_num_ports (host.plugin);
    std::vector<std::vector<float>> audio (numPorts);
    std::vector<std::vector<uint64_t>> atoms (numPorts);
    std::vector<float> controls (numPorts, 0.0f);
    std::vector<uint32_t> audioInputs, audioOutputs, atomInputs, atomOutputs;
    for (uint32_t p = 0; p < numPorts; ++p)
    {
        const auto* port = lilv_plugin_get_port_by_index (host.plugin, p);
        const bool isInput = lilv_port_is_a (host.plugin, port, inputClass);
        if (lilv_port_is_a (host.plugin, port, audioClass))
        {
            (isInput ? audioInputs : audioOutputs).push_back (p);
            audio[p].assign (longestBlock, 0.0f);
            lilv_instance_connect_port (instance, p, audio[p].data());
        }
        else if (lilv_port_is_a (host.plugin, port, atomClass))
        {
            (isInput ? atomInputs : atomOutputs).push_back (p);
            atoms[p].assign (atomCapacity / sizeof (uint64_t), 0);
            lilv_instance_connect_port (instance, p, atoms[p].data());
        }
        else
        {
            controls[p] = port == lilv_plugin_get_port_by_designation (host.plugin, inputClass, enabledDesignation) ? 1.0f : 0.0f;
            lilv_instance_connect_port (instance, p, &controls[p]);
        }
    }
    for (auto* node : { audioClass, atomClass, inputClass, enabledDesignation })
        lilv_node_free (node);
    const auto sequence = [&] (uint32_t port) { return reinterpret_cast<LV2_Atom_Sequence*> (atoms[port].data()); };

    const auto sequenceType = host.urids.map (LV2_ATOM__Sequence);
    const auto chunkType = host.urids.map (LV2_ATOM__Chunk);
    result.output.assign (audioOutputs.size(), std::vector<float> (totalLength, 0.0f));
    lilv_instance_activate (instance);
    for (uint32_t start = 0; start < totalLength;)
    {
        const auto length = std::min (nextLength(), totalLength - start);
        for (size_t i = 0; i < audioInputs.size(); ++i)
            std::copy_n (input[i % input.size()].begin() + start, length, audio[audioInputs[i]].begin());
        for (auto p : atomInputs)
            *sequence (p) = { { sizeof (LV2_Atom_Sequence_Body), sequenceType }, { 0, 0 } };
        for (auto p : atomOutputs)
            sequence (p)->atom = { (uint32_t) (atomCapacity - sizeof (LV2_Atom)), chunkType };

        countingHeapCalls = true;
        lilv_instance_run (instance, length);
        countingHeapCalls = false;

        for (size_t i = 0; i < audioOutputs.size(); ++i)
            std::copy_n (audio[audioOutputs[i]].begin(), length, result.output[i].begin() + start);
        start += length;
    }
    result.heapCallsWhileRunning = heapCalls.exchange (0);
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    return result;
}

int runAllCases (const char* bundleDir)
{
    Host host (bundleDir);
    if (host.plugin == nullptr)
    {
        std::fprintf (stderr, "no plug-in %s in %s\n", pluginUri, bundleDir);
        return 2;
    }

#if TONVIK_LILV_COUNTS_HEAP_CALLS
    __sanitizer_install_malloc_and_free_hooks (noteHeapCall, noteRelease);
#else
    std::printf ("heap calls are not counted: no sanitizer allocator in this build\n");
#endif

    const auto input = makeInput();
    static constexpr uint32_t mixedLengths[] { 3000, 17, 256, longestBlock, 1, 1024, 9000 };
    int failures = 0;
    for (const auto& c : cases)
    {
        const auto reference = runCase (host, c, input, [&] { return c.preparedLength; });
        size_t next = 0;
        const auto mixed = runCase (host, c, input, [&] { return mixedLengths[next++ % std::size (mixedLengths)]; });

        const auto fail = [&] (const std::string& what)
        {
            std::fprintf (stderr, "%s: %s\n", c.name, what.c_str());
            ++failures;
        };
        if (! reference.instantiated || ! mixed.instantiated)
        {
            fail ("no instance");
            continue;
        }
        if (mixed.heapCallsWhileRunning != 0)
            fail (std::to_string (mixed.heapCallsWhileRunning) + " heap calls while running blocks of up to "
                  + std::to_string (longestBlock) + " samples");

        double largestDifference = 0.0, energy = 0.0;
        bool finite = true;
        for (size_t ch = 0; ch < mixed.output.size(); ++ch)
            for (size_t i = 0; i < totalLength; ++i)
            {
                finite = finite && std::isfinite (mixed.output[ch][i]);
                largestDifference = std::max (largestDifference, (double) std::abs (mixed.output[ch][i] - reference.output[ch][i]));
                energy += (double) reference.output[ch][i] * reference.output[ch][i];
            }
        if (! finite)
            fail ("output not finite");
        if (energy < 1.0)
            fail ("the reference run is nearly silent: energy " + std::to_string (energy));
        if (largestDifference > 1.0e-6)
            fail ("blocks of mixed lengths differ from blocks of " + std::to_string (c.preparedLength)
                  + " by up to " + std::to_string (largestDifference));
        std::printf ("%-52s instance made, %ld heap calls, largest difference %.3g\n", c.name,
                     mixed.heapCallsWhileRunning, largestDifference);
    }
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s BUNDLE_DIR\n", argv[0]);
        return 2;
    }

    // The plug-in's library brings in libgomp, which leaves a few bytes behind each time it is
    // unloaded with the plug-in; held here, a leak check sees only ours.
    dlopen ("libgomp.so.1", RTLD_NOW | RTLD_GLOBAL);

    char homeTemplate[] = "/tmp/tonvik-lilv-home-XXXXXX";
    if (mkdtemp (homeTemplate) == nullptr)
        return 2;
    setenv ("HOME", homeTemplate, 1);
    const auto status = runAllCases (argv[1]);
    std::error_code ignored;
    std::filesystem::remove_all (homeTemplate, ignored);
    return status;
}
