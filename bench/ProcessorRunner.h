#pragma once

// Drives a whole processor on deterministic input, pass after pass, with the message-thread
// service run between blocks, timing every processBlock and counting its heap allocations.
#include "BenchResults.h"
#include "BenchSignals.h"

#include "plugin/TonvikAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tonvik::bench
{
struct Scenario
{
    std::string name = "B1";
    std::function<void (TonvikAudioProcessor&)> settings;
    double sampleRate = 48000.0;
    int preparedBlock = 128;
    std::vector<int> hostBlocks { 128 };
    double irChangeSeconds = 0.0; // 0: no IR changes
    std::function<void (TonvikAudioProcessor&)> extraSetup;
    std::function<bool (TonvikAudioProcessor&)> isSetUp; // checked once prepared
    bool paced = false;           // the caches are evicted before every block, as other work in a host does
    bool coreCachesOnly = false;  // paced: only this core's caches, the shared last level keeps its lines
    double secondsPerPass = 4.0;
};

/** Streams over a buffer larger than the last-level cache, as other plug-ins' work in a
    host does between two blocks of this one. */
void evictCaches() noexcept;

/** Streams over 2 MB, four times this core's L2: what other plug-ins' work on the same core
    leaves behind when it fits the shared last-level cache. */
void evictCoreCaches() noexcept;

/** Sleeps until block `index` of `blockSize` samples at 48 kHz is due, counted from `start`. */
void waitUntilDue (std::chrono::steady_clock::time_point start, int index, int blockSize);

class ProcessorRunner
{
public:
    explicit ProcessorRunner (Scenario scenarioToRun);
    ~ProcessorRunner();

    /** False when the scenario's own check failed after prepare. */
    bool isReady() const noexcept { return ready; }

    /** Four seconds of audio through the processor. */
    void runPass();

    /** Stores the row under the scenario's name and reports it on `state`. */
    RowResult finish (benchmark::State& state);

private:
    Scenario scenario;
    TonvikAudioProcessor processor;
    juce::AudioBuffer<float> input, block;
    BlockTimes times;
    uint64_t allocations = 0;
    int irToggle = 0;
    bool ready = false;
};

/** Convolver slots alone, one per IR (even slots on the left input, odd ones on the right),
    timed together per block at 48 kHz; or, with `framework`, the framework's convolution
    as the slots ran it before (FrameworkConvolver) on the same IRs. */
class ConvolverRunner
{
public:
    ConvolverRunner (const std::vector<int>& factoryIndexes, int blockSize, bool framework = false, bool paced = false);
    ~ConvolverRunner();

    /** With true, each block waits until it is due at the audio rate, as a sound card's
        interrupts would wake the audio thread. */
    void setAudioRate (bool shouldWait) noexcept { audioRate = shouldWait; }

    void runPass();
    RowResult finish (benchmark::State& state, const std::string& name);

private:
    struct Slots;
    std::unique_ptr<Slots> slots;
    int blockSize;
    bool paced;
    bool audioRate = false;
    juce::AudioBuffer<float> input, block;
    BlockTimes times;
    uint64_t allocations = 0;
};
} // namespace tonvik::bench
