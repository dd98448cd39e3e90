// Tonvik's built LV2 beside LSP Impulse Responses (Debian's lsp-plugins-lv2), both on a lilv
// host in this process at 48 kHz, as the reference a user would compare with: LSP's stereo
// variant gets the first 5,000 taps of factory IR "AGATE I" as Tonvik plays it at 48 kHz, in
// a WAV file of its own (both channels), dry signal off; Tonvik has cab 1 on that IR and every
// other stage off or neutral. Only the binaries are run.
// "lv2 ... paced": 1 and 16 instances one after another in each block of 64 samples on an
// audio thread of their own, each block slept until due; every thread of the process counted
// by its own CPU clock, per instance; p99 and worst of the whole block against its period.
// "lv2 ... back to back": one instance, blocks of 32, 64, 128 and 512 without sleeping.
// "lv2 host alone paced 64 x1": the paced loop with no instance run, for information: the
// host's own sleeping and waking, part of both plug-ins' paced x1 rows.
// TONVIK_BENCH_LV2_BUNDLE names another build of Tonvik's bundle (to compare two builds).
// The two plug-ins run round by round in turn, so that other load weighs on both alike; each
// row keeps the median of its rounds.
#include "BenchResults.h"
#include "BenchSettings.h"
#include "BenchSignals.h"
#include "Lv2Host.h"
#include "ProcessorRunner.h"
#include "ThreadClocks.h"

#include "engine/cabpath/IRPreparation.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef TONVIK_LV2_BUNDLE
#define TONVIK_LV2_BUNDLE ""
#endif

namespace
{
using namespace tonvik::bench;
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int referenceTaps = 5000;
constexpr int rounds = 5;
const char* const tonvikUri = "https://zelmora.example/plugins/tonvik";
const char* const lspUri = "http://lsp-plug.in/plugins/lv2/impulse_responses_stereo";
// The property the plug-in maps for its first file (its TTL names another, which it ignores).
const char* const lspFileProperty = "http://lsp-plug.in/plugins/lv2/impulse_responses_stereo/ports#ifn0";

/** The IR file LSP loads and the state Tonvik restores, made once. */
struct References
{
    References()
    {
        const auto agate = factoryIndexOf ("AGATE I");
        juce::AudioBuffer<float> ir;
        if (! fetchIRForAnalysis (agate, 0, nullptr, ir, sampleRate))
            return;
        tonvikTaps = ir.getNumSamples();
        const auto taps = std::min (referenceTaps, ir.getNumSamples());
        juce::AudioBuffer<float> stereo (2, taps);
        stereo.copyFrom (0, 0, ir, 0, 0, taps);
        stereo.copyFrom (1, 0, ir, 0, 0, taps);

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (irFile.getFile()), sampleRate, 2, 32, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (stereo, 0, taps))
            return;
        writer.reset();

        TonvikAudioProcessor processor;
        applyOneCab (processor);
        setPlain (processor, "cab1Index", (float) agate);
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        tonvikState = block.toBase64Encoding().toStdString();
        valid = true;
    }

    juce::TemporaryFile irFile { ".wav" };
    std::string tonvikState;
    int tonvikTaps = 0;
    bool valid = false;
};

References& references()
{
    static References r;
    return r;
}

std::string tonvikBundle()
{
    const auto* chosen = std::getenv ("TONVIK_BENCH_LV2_BUNDLE");
    return chosen != nullptr && *chosen != 0 ? chosen : TONVIK_LV2_BUNDLE;
}

Lv2World& world()
{
    static Lv2World w (tonvikBundle());
    return w;
}

/** Instances of one plug-in set up for the comparison and played until they sound. */
struct Lv2Group
{
    Lv2Group (bool lsp, int count, int blockSize) : block (blockSize)
    {
        if (count == 0)
        {
            ready = true;
            return;
        }
        const auto* plugin = world().find (lsp ? lspUri : tonvikUri);
        for (int i = 0; i < count && plugin != nullptr; ++i)
        {
            auto instance = std::make_unique<Lv2Instance> (world(), plugin, sampleRate, blockSize);
            if (! instance->isValid())
                return;
            if (lsp)
            {
                instance->setControl ("dry", 0.0f);
                instance->setControl ("cs_l", 1.0f); // file 1, left
                instance->setControl ("cs_r", 2.0f); // file 1, right
                instance->setPathProperty (lspFileProperty, references().irFile.getFile().getFullPathName().toStdString());
            }
            else if (! instance->restoreStringState (references().tonvikState))
                return;
            instances.push_back (std::move (instance));
        }
        if (instances.size() != (size_t) count)
            return;

        // Played at the audio rate until every instance sounds (the IR loaded, the engine built).
        const auto input = makeGuitarLikeInput (sampleRate, 1.0);
        const auto start = Clock::now();
        for (int b = 0; b < (int) (4.0 * sampleRate / block); ++b)
        {
            waitUntilDue (start, b, block);
            bool allSound = b * block > (int) (0.5 * sampleRate);
            for (auto& instance : instances)
            {
                feed (*instance, input, b);
                instance->run (block);
                float energy = 0.0f;
                for (auto& channel : instance->audioOut)
                    for (auto v : channel)
                        energy += v * v;
                allSound = allSound && energy > 1.0e-6f && (! lsp || instance->control ("ifl0") > 0.0f);
            }
            if (allSound)
            {
                ready = true;
                break;
            }
        }
        if (lsp && ! instances.empty())
            status = "load status " + std::to_string (instances.front()->control ("ifs0")) + ", length "
                   + std::to_string (instances.front()->control ("ifl0"));
    }

    void feed (Lv2Instance& instance, const juce::AudioBuffer<float>& input, int blockIndex) const
    {
        const auto pos = (blockIndex * block) % (input.getNumSamples() - block);
        for (size_t ch = 0; ch < instance.audioIn.size(); ++ch)
            std::copy_n (input.getReadPointer ((int) ch % 2, pos), block, instance.audioIn[ch].data());
    }

    std::vector<std::unique_ptr<Lv2Instance>> instances;
    int block;
    bool ready = false;
    std::string status;
};

struct RunFigures
{
    double msPerSecondPerInstance = 0.0;
    double p99Percent = 0.0, maxPercent = 0.0;
};

/** `seconds` of audio through every instance in turn, block by block, on a thread of its own;
    every thread of the process counted. */
RunFigures play (Lv2Group& group, double seconds, bool paced)
{
    const auto input = makeGuitarLikeInput (sampleRate, 2.0);
    BlockTimes times;
    const auto periodMicros = 1.0e6 * group.block / sampleRate;
    double audioCpuSeconds = 0.0;
    const auto before = allThreadTimes();
    std::thread audio ([&]
    {
        const auto cpuAtStart = ownCpuSeconds();
        const auto blocks = (int) (seconds * sampleRate / group.block);
        const auto start = Clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            if (paced)
                waitUntilDue (start, b, group.block);
            const auto blockStart = Clock::now();
            for (auto& instance : group.instances)
            {
                group.feed (*instance, input, b);
                instance->run (group.block);
            }
            times.add (Clock::now() - blockStart, periodMicros);
        }
        audioCpuSeconds = ownCpuSeconds() - cpuAtStart;
    });
    audio.join();
    // The audio thread has ended and left the snapshot: it counts by its own clock.
    const auto after = allThreadTimes();
    const auto others = spentBetween (before, after, 0).second;
    RunFigures figures;
    figures.msPerSecondPerInstance = 1000.0 * (audioCpuSeconds + others) / seconds / (double) std::max<size_t> (1, group.instances.size());
    figures.p99Percent = times.percentileOfPeriod (0.99);
    figures.maxPercent = times.maxOfPeriod();
    return figures;
}

double medianOf (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

/** The reason the rows cannot run, or empty. */
std::string missingPieces()
{
    if (! references().valid)
        return "the reference IR could not be written";
    if (world().find (tonvikUri) == nullptr)
        return "Tonvik's LV2 is not built at " + tonvikBundle();
    if (world().find (lspUri) == nullptr)
        return "LSP Impulse Responses is not installed (Debian's lsp-plugins-lv2)";
    return {};
}

/** Runs Tonvik's and LSP's groups round by round in turn and stores the medians as rows. */
void compare (benchmark::State& state, int count, int blockSize, bool paced, double seconds)
{
    if (const auto missing = missingPieces(); ! missing.empty())
    {
        lv2Skipped() = missing;
        state.SkipWithError (("skipped: " + missing).c_str());
        return;
    }
    Lv2Group tonvik (false, count, blockSize), lsp (true, count, blockSize), hostAlone (false, 0, blockSize);
    const int groups = paced && count == 1 ? 3 : 2;
    if (! tonvik.ready || ! lsp.ready)
    {
        state.SkipWithError (! tonvik.ready ? "Tonvik's LV2 did not sound" : ("LSP did not load the IR or did not sound: " + lsp.status).c_str());
        return;
    }

    std::vector<double> cost[3], p99[3], worst[3];
    Lv2Group* const played[3] { &tonvik, &lsp, &hostAlone };
    for (auto _ : state)
        for (int round = 0; round < rounds; ++round)
            for (int which = 0; which < groups; ++which)
            {
                const auto figures = play (*played[which], seconds, paced);
                cost[which].push_back (figures.msPerSecondPerInstance);
                p99[which].push_back (figures.p99Percent);
                worst[which].push_back (figures.maxPercent);
            }

    const auto suffix = std::string (paced ? " paced " : " ") + std::to_string (blockSize) + (paced ? " x" + std::to_string (count) : "");
    const char* const names[3] { "lv2 tonvik", "lv2 lsp", "lv2 host alone" };
    const char* const counters[3] { "tonvik", "lsp", "host_alone" };
    for (int which = 0; which < groups; ++which)
    {
        RowResult row;
        row.cpuMsPerSecond = medianOf (cost[which]);
        row.p99PercentOfPeriod = medianOf (p99[which]);
        row.maxPercentOfPeriod = medianOf (worst[which]);
        results()[names[which] + suffix] = row;
        state.counters[std::string (counters[which]) + "_ms_per_s"] = row.cpuMsPerSecond;
        state.counters[std::string (counters[which]) + "_p99_percent"] = row.p99PercentOfPeriod;
    }
    state.counters["tonvik_ir_taps"] = references().tonvikTaps;
}

void Lv2Paced (benchmark::State& state)
{
    compare (state, (int) state.range (0), 64, true, 2.0);
}

void Lv2BackToBack (benchmark::State& state)
{
    compare (state, 1, (int) state.range (0), false, 4.0);
}
} // namespace

BENCHMARK (Lv2Paced)->Name ("lv2_lsp_paced")->ArgName ("instances")->Arg (1)->Arg (16)
    ->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (Lv2BackToBack)->Name ("lv2_lsp_back_to_back")->ArgName ("block")->Arg (32)->Arg (64)->Arg (128)->Arg (512)
    ->Unit (benchmark::kMillisecond)->Iterations (1);
