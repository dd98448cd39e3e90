// The processor as a host runs it: N instances (1, 4, 16) on the Default preset, one after
// another in every block of 64 samples at 48 kHz on an audio thread of their own, each block
// slept until due, while the main thread runs the framework's message loop and blocks in it
// as a host's does. Every thread of the process is counted by its own CPU clock: the audio
// thread in one row, every other thread (the message thread, the framework's timer thread,
// the user-IR workers) in a row of its own, per instance; then the same instances prepared
// but not played. "host latency": a cab change automated on the audio thread after a quiet
// spell, to the start of its engine build on the message thread. Its watcher needs a core of
// its own: with the whole run pinned to one core the build is over before the watcher looks,
// and it sees the slot's next tick instead (about 18 ms).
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

/** One instance playing; every `quietMs` the audio thread automates cab 1 to another IR, and a
    watcher sees when the message thread starts to build its engine. */
void HostLatency (benchmark::State& state)
{
    const auto quietMs = (int) state.range (0);
    const auto changes = (int) state.range (1);
    const auto input = makeGuitarLikeInput (sampleRate, 2.0);
    Instances instances (1);
    auto& processor = *instances.processors.front();
    runMessageLoopFor (300);

    const int cabA = factoryIndexOf ("CORAL I"), cabB = factoryIndexOf ("GARNET II");
    const auto blocksPerChange = (int) std::ceil (quietMs * 0.001 * sampleRate / blockSize);
    std::vector<double> latenciesMs;

    for (auto _ : state)
    {
        AudioThreadRun run;
        std::atomic<int64_t> changedAtUs { -1 };
        std::atomic<bool> stopWatching { false };
        const auto origin = Clock::now();
        const auto microsNow = [origin] { return std::chrono::duration_cast<std::chrono::microseconds> (Clock::now() - origin).count(); };

        // The build starts when the message thread takes the queued request: the slot then no
        // longer has work for it (or, caught in the act, its processing lock is held).
        auto& slot = processor.cabEngines[0].getSlot (1);
        std::thread watcher ([&]
        {
            bool queued = false;
            while (! stopWatching.load())
            {
                const auto changedAt = changedAtUs.load();
                if (changedAt < 0)
                {
                    queued = false;
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
                    continue;
                }
                const bool locked = ! processor.processLock.tryEnter();
                if (! locked)
                    processor.processLock.exit();
                const bool waiting = slot.hasWorkForMessageThread();
                if (locked || (queued && ! waiting))
                {
                    latenciesMs.push_back (1.0e-3 * (double) (microsNow() - changedAt));
                    changedAtUs = -1;
                }
                queued = queued || waiting;
                std::this_thread::yield();
            }
        });

        int toggle = 0;
        auto audio = startAudio (instances, input, (changes * blocksPerChange + 200) * blockSize / sampleRate, run,
                                 [&] (int b)
                                 {
                                     if (b > 0 && b % blocksPerChange == 0 && b / blocksPerChange <= changes)
                                     {
                                         changedAtUs = microsNow();
                                         setPlain (processor, "cab1Index", (float) ((++toggle % 2) != 0 ? cabB : cabA));
                                     }
                                 });
        runMessageLoopUntil (run.done);
        audio.join();
        stopWatching = true;
        watcher.join();
    }

    std::sort (latenciesMs.begin(), latenciesMs.end());
    const auto median = latenciesMs.empty() ? 0.0 : latenciesMs[latenciesMs.size() / 2];
    const auto worst = latenciesMs.empty() ? 0.0 : latenciesMs.back();
    state.counters["changes_seen"] = (double) latenciesMs.size();
    state.counters["median_ms"] = median;
    state.counters["worst_ms"] = worst;
    const auto name = "host latency after " + std::to_string (quietMs) + " ms";
    hostLatencies()[name] = { median, worst, (int) latenciesMs.size(), changes * (int) state.iterations() };
}
} // namespace

BENCHMARK (HostInstances)->Name ("host")->ArgName ("instances")->Arg (1)->Arg (4)->Arg (16)
    ->Unit (benchmark::kMillisecond)->Iterations (1);
// Quiet spell in ms, changes per run.
BENCHMARK (HostLatency)->Name ("host_latency")->ArgNames ({ "quiet_ms", "changes" })
    ->Args ({ 300, 8 })->Args ({ 1500, 6 })->Args ({ 10000, 2 })->Unit (benchmark::kMillisecond)->Iterations (1);
