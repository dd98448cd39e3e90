// The processor as a host runs it: N instances (1, 4, 16) on the Default preset, one after
// another in every block of 64 samples at 48 kHz on an audio thread of their own, each block
// slept until due, while the main thread runs the framework's message loop and blocks in it
// as a host's does. Every thread of the process is counted by its own CPU clock: the audio
// thread in one row, every other thread (the message thread, the framework's timer thread,
// the user-IR workers) in a row of its own, per instance; then the same instances prepared
// but not played. "host latency": a cab change automated on the audio thread after a quiet
// spell, to the first output block in which the new cab is heard, at 44.1 to 192 kHz.
#include "BenchResults.h"
#include "BenchSettings.h"
#include "BenchSignals.h"
#include "ProcessorRunner.h"
#include "ThreadClocks.h"

#include <benchmark/benchmark.h>


#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
// The message loop's own step; with false it blocks until there is something to handle.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using namespace tonvik::bench;
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

/** Runs the message loop as a host's main thread does until `done`; whoever sets it posts
    a message so that the loop wakes. */
void runMessageLoopUntil (const std::atomic<bool>& done)
{
    while (! done.load())
        juce::dispatchNextMessageOnSystemQueue (false);
}

void wakeMessageLoop()
{
    juce::MessageManager::callAsync ([] {});
}

struct Instances
{
    explicit Instances (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            auto p = std::make_unique<TonvikAudioProcessor>();
            applyDefaultPreset (*p);
            p->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            p->prepareToPlay (sampleRate, blockSize);
            processors.push_back (std::move (p));
        }
    }

    ~Instances()
    {
        for (auto& p : processors)
            p->releaseResources();
    }

    std::vector<std::unique_ptr<TonvikAudioProcessor>> processors;
};

struct AudioThreadRun
{
    std::atomic<pid_t> tid { 0 };
    std::atomic<bool> done { false };
    double cpuSeconds = 0.0; // read after the thread is joined
};

/** The audio thread: `seconds` of audio through every instance in turn, block by block at the
    audio rate; `perBlock` runs first in each block. Sets `done` and wakes the message loop. */
std::thread startAudio (Instances& instances, const juce::AudioBuffer<float>& input, double seconds, AudioThreadRun& run,
                        std::function<void (int blockIndex)> perBlock = {})
{
    return std::thread ([&instances, &input, seconds, &run, perBlock]
    {
        run.tid = currentThreadId();
        const auto cpuAtStart = ownCpuSeconds();
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto blocks = (int) (seconds * sampleRate / blockSize);
        const auto start = Clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            waitUntilDue (start, b, blockSize);
            if (perBlock)
                perBlock (b);
            const auto pos = (b * blockSize) % (input.getNumSamples() - blockSize);
            for (auto& p : instances.processors)
            {
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, input, ch, pos, blockSize);
                p->processBlock (block, midi);
            }
            benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
        }
        run.cpuSeconds = ownCpuSeconds() - cpuAtStart;
        run.done = true;
        wakeMessageLoop();
    });
}

/** Lets the message loop run for `ms` with nothing else going on. */
void runMessageLoopFor (int ms)
{
    std::atomic<bool> done { false };
    std::thread timer ([&done, ms]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (ms));
        done = true;
        wakeMessageLoop();
    });
    runMessageLoopUntil (done);
    timer.join();
}

void storeRow (const std::string& name, double msPerSecond)
{
    RowResult row;
    row.cpuMsPerSecond = msPerSecond;
    results()[name] = row;
}

void HostInstances (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const auto suffix = " " + std::to_string (count);
    const double playSeconds = 3.0, idleSeconds = 2.0;
    const auto input = makeGuitarLikeInput (sampleRate, 2.0);

    Instances instances (count);
    // The first engines built and the start-up work done, as an instance that has been open a while.
    runMessageLoopFor (300);

    double audioMs = 0.0, othersMs = 0.0, idleOthersMs = 0.0;
    for (auto _ : state)
    {
        AudioThreadRun run;
        const auto before = allThreadTimes();
        auto audio = startAudio (instances, input, playSeconds, run);
        runMessageLoopUntil (run.done);
        const auto after = allThreadTimes();
        audio.join();
        const auto others = spentBetween (before, after, run.tid.load()).second;
        audioMs = 1000.0 * run.cpuSeconds / playSeconds / count;
        othersMs = 1000.0 * others / playSeconds / count;

        const auto idleBefore = allThreadTimes();
        runMessageLoopFor ((int) (idleSeconds * 1000.0));
        const auto idleAfter = allThreadTimes();
        idleOthersMs = 1000.0 * spentBetween (idleBefore, idleAfter, 0).second / idleSeconds / count;
    }

    storeRow ("host audio thread / inst" + suffix, audioMs);
    storeRow ("host other threads / inst" + suffix, othersMs);
    storeRow ("host not playing / inst" + suffix, idleOthersMs);
    state.counters["audio_ms_per_s_per_instance"] = audioMs;
    state.counters["others_ms_per_s_per_instance"] = othersMs;
    state.counters["not_playing_ms_per_s_per_instance"] = idleOthersMs;
}

/** Sleeps until block `index` of `blockSize` samples at `rate` is due, counted from `start`. */
void waitUntilDueAt (Clock::time_point start, int index, int blockSize, double rate)
{
    std::this_thread::sleep_until (start + std::chrono::microseconds ((long long) (1.0e6 * index * blockSize / rate)));
}

/** One instance playing at `rate`; every `quietMs` the audio thread automates its cab 1 to the
    other of two IRs. Two more instances stay on one IR each: the change is heard from the first
    output block of the changed instance that differs from the one on its old IR, and the time
    from the change to the start of that block is what a user waits. */
void HostLatency (benchmark::State& state)
{
    const auto quietMs = (int) state.range (0);
    const auto changes = (int) state.range (1);
    const auto rate = (double) state.range (2);
    const int cabs[2] { factoryIndexOf ("CORAL I"), factoryIndexOf ("GARNET II") };
    const auto input = makeGuitarLikeInput (rate, 2.0);

    std::vector<std::unique_ptr<TonvikAudioProcessor>> instances; // the changed one, then one per IR
    for (const auto cab : { cabs[0], cabs[0], cabs[1] })
    {
        auto p = std::make_unique<TonvikAudioProcessor>();
        applyDefaultPreset (*p);
        setPlain (*p, "cab1Index", (float) cab);
        p->setPlayConfigDetails (2, 2, rate, blockSize);
        p->prepareToPlay (rate, blockSize);
        instances.push_back (std::move (p));
    }
    auto& changed = *instances.front();

    const auto blocksPerChange = (int) std::ceil (quietMs * 0.001 * rate / blockSize);
    const auto blockMs = 1000.0 * blockSize / rate;
    // Far above the rounding between two instances on one IR, far below two IRs' difference.
    constexpr float audibleDifference = 1.0e-3f;
    std::vector<double> latenciesMs;
    float largestUnchangedDifference = 0.0f;

    for (auto _ : state)
    {
        std::atomic<bool> done { false };
        std::thread audio ([&]
        {
            std::vector<juce::AudioBuffer<float>> outputs (instances.size(), juce::AudioBuffer<float> (2, blockSize));
            juce::MidiBuffer midi;
            const auto blocks = (changes + 1) * blocksPerChange;
            int current = 0, changedAt = -1;
            const auto start = Clock::now();
            for (int b = 0; b < blocks; ++b)
            {
                waitUntilDueAt (start, b, blockSize, rate);
                if (b > 0 && b % blocksPerChange == 0)
                {
                    if (changedAt >= 0) // never heard within the quiet spell
                        latenciesMs.push_back ((b - changedAt) * blockMs);
                    current = 1 - current;
                    changedAt = b;
                    setPlain (changed, "cab1Index", (float) cabs[current]);
                }
                const auto pos = (b * blockSize) % (input.getNumSamples() - blockSize);
                for (size_t i = 0; i < instances.size(); ++i)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        outputs[i].copyFrom (ch, 0, input, ch, pos, blockSize);
                    instances[i]->processBlock (outputs[i], midi);
                }

                // The changed instance against the one that plays the IR it had before the change.
                const auto& before = outputs[changedAt >= 0 ? 2 - current : 1 + current];
                float difference = 0.0f;
                for (int ch = 0; ch < 2; ++ch)
                    for (int n = 0; n < blockSize; ++n)
                        difference = std::max (difference, std::abs (outputs[0].getSample (ch, n) - before.getSample (ch, n)));
                if (changedAt >= 0 && difference > audibleDifference)
                {
                    latenciesMs.push_back ((b - changedAt) * blockMs);
                    changedAt = -1;
                }
                else if (changedAt < 0 && b >= blocksPerChange / 2 && b % blocksPerChange >= blocksPerChange / 2)
                    largestUnchangedDifference = std::max (largestUnchangedDifference, difference);
            }
            if (changedAt >= 0)
                latenciesMs.push_back ((blocks - changedAt) * blockMs);
            done = true;
            wakeMessageLoop();
        });
        runMessageLoopUntil (done);
        audio.join();
    }
    for (auto& p : instances)
        p->releaseResources();

    std::sort (latenciesMs.begin(), latenciesMs.end());
    const auto median = latenciesMs.empty() ? 0.0 : latenciesMs[latenciesMs.size() / 2];
    const auto worst = latenciesMs.empty() ? 0.0 : latenciesMs.back();
    const auto withinTick = (int) std::count_if (latenciesMs.begin(), latenciesMs.end(), [] (double ms) { return ms <= 16.0; });
    state.counters["changes"] = (double) latenciesMs.size();
    state.counters["median_ms"] = median;
    state.counters["worst_ms"] = worst;
    state.counters["unchanged_difference"] = largestUnchangedDifference;
    const auto name = "host latency after " + std::to_string (quietMs) + " ms at " + juce::String (rate / 1000.0, 1).toStdString() + " kHz";
    hostLatencies()[name] = { median, worst, withinTick, (int) latenciesMs.size() };
}
} // namespace

BENCHMARK (HostInstances)->Name ("host")->ArgName ("instances")->Arg (1)->Arg (4)->Arg (16)
    ->Unit (benchmark::kMillisecond)->Iterations (1);
// Quiet spell in ms, changes per run, sample rate.
BENCHMARK (HostLatency)->Name ("host_latency")->ArgNames ({ "quiet_ms", "changes", "rate" })
    ->Args ({ 300, 25, 44100 })->Args ({ 300, 25, 48000 })->Args ({ 300, 25, 96000 })->Args ({ 300, 25, 192000 })
    ->Args ({ 1500, 6, 48000 })->Args ({ 10000, 2, 48000 })->Unit (benchmark::kMillisecond)->Iterations (1);
