#pragma once

// A minimal LV2 host on lilv for the benchmark rows that run plug-in binaries as a host does:
// the features JUCE's wrapper and LSP's plug-ins ask for (URID map, options with the block
// lengths, bounded block length), audio ports on buffers of their own, control ports at their
// defaults, atom ports with empty sequences, a patch:Set message for a path property, and a
// worker that runs its jobs at once.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tonvik::bench
{
class Lv2World
{
public:
    /** Every installed bundle and, when not empty, the bundle folder `extraBundle`. */
    explicit Lv2World (const std::string& extraBundle = {});
    ~Lv2World();

    const LilvPlugin* find (const std::string& uri) const;
    uint32_t map (const char* uri);

    LilvWorld* world = nullptr;

private:
    std::mutex mapLock;
    std::map<std::string, uint32_t> urids;
    LV2_URID_Map mapFeature;
    friend class Lv2Instance;
};

class Lv2Instance
{
public:
    /** Instantiates and activates `plugin` for blocks of up to `blockSize` samples. */
    Lv2Instance (Lv2World&, const LilvPlugin*, double sampleRate, int blockSize);
    ~Lv2Instance();

    bool isValid() const noexcept { return instance != nullptr; }

    /** Sets an input control port by symbol; false when there is none. */
    bool setControl (const char* symbol, float value);
    /** The value of a control port (an output's as the plug-in last wrote it). */
    float control (const char* symbol) const;

    /** Sends `path` as the value of patch property `propertyUri` with the next run. */
    void setPathProperty (const char* propertyUri, const std::string& path);

    /** Replaces the plug-in's state with `text` under the key it stores its own string at;
        false when it stores none or refuses. */
    bool restoreStringState (const std::string& text);

    /** One block of `frames` samples from `inputs` (one pointer per audio input). */
    void run (int frames);

    std::vector<std::vector<float>> audioIn, audioOut;

private:
    struct Port
    {
        uint32_t index = 0;
        std::string symbol;
        bool input = false, audio = false, control = false, atom = false;
    };

    Lv2World& host;
    LilvInstance* instance = nullptr;
    std::vector<Port> ports;
    std::vector<float> controls;
    std::vector<std::unique_ptr<std::vector<uint64_t>>> atomBuffers;
    std::vector<uint8_t> pendingMessage;
    uint32_t sequenceType = 0, chunkType = 0; // mapped once: a host maps nothing per block
    int32_t blockLength = 0, minBlockLength = 1;
    float rate = 48000.0f;
    std::vector<LV2_Options_Option> options;

    // The worker runs its jobs at once on the thread that schedules them (loading a file, while
    // the instances are set up), and its answers go back after the block.
    LV2_Worker_Schedule schedule { this, scheduleWork };
    const LV2_Worker_Interface* worker = nullptr;
    std::vector<std::vector<uint8_t>> responses;
    static LV2_Worker_Status scheduleWork (LV2_Worker_Schedule_Handle, uint32_t size, const void* data);
};
} // namespace tonvik::bench
