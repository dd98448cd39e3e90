// Debian's zita-convolver (a real-time partitioned convolver on FFTW, later partitions on
// worker threads) against our convolver slots, on the default cab's IR on both channels at
// 48 kHz, blocks of 64 and 128, zero latency for both (zita's first partition = the block).
// zita's rows count the CPU time of its worker threads and of the calling thread inside its
// process(), with each block waiting for the workers, so that no work is left undone; ours
// count the calling thread's processing (ConvolverRunner), which is all the work there is.
// Neither counts the loop around them (copying the input, sleeping until a block is due). Built only when the library is
// installed (scripts/install-deps.sh installs it).
#include "AllocationCounter.h"
#include "BenchSettings.h"
#include "BenchSignals.h"
#include "ProcessorRunner.h"
#include "ThreadClocks.h"

#include "engine/cabpath/IRPreparation.h"

#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <sched.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace
{
using namespace tonvik::bench;

class ZitaRunner
{
public:
    ZitaRunner (const juce::AudioBuffer<float>& ir, int blockSizeToUse) : blockSize (blockSizeToUse)
    {
        const auto taps = (uint32_t) ir.getNumSamples();
        ready = convolver.configure (2, 2, taps, (uint32_t) blockSize, (uint32_t) blockSize, Convproc::MAXPART, 0.0f) == 0;
        auto* data = const_cast<float*> (ir.getReadPointer (0));
        const auto threadsBefore = allThreadTimes();
        ready = ready && convolver.impdata_create (0, 0, 1, data, 0, (int32_t) taps) == 0
                && convolver.impdata_create (1, 1, 1, data, 0, (int32_t) taps) == 0
                && convolver.start_process (0, SCHED_OTHER) == 0;
        for (const auto& entry : allThreadTimes())
            if (threadsBefore.count (entry.first) == 0)
                workers.insert (entry.first);
        input = makeGuitarLikeInput (48000.0, 4.0);
    }

    ~ZitaRunner()
    {
        convolver.stop_process();
        while (! convolver.check_stop())
            usleep (1000);
        convolver.cleanup();
    }

    bool isReady() const noexcept { return ready; }

    void runPass (bool realTime)
    {
        const auto workersBefore = cpuSecondsOf (workers);
        double processSeconds = 0.0;
        const auto start = std::chrono::steady_clock::now();
        for (int pos = 0, b = 0; pos + blockSize <= input.getNumSamples(); pos += blockSize, ++b)
        {
            if (realTime)
                waitUntilDue (start, b, blockSize);
            for (uint32_t ch = 0; ch < 2; ++ch)
                std::copy_n (input.getReadPointer ((int) ch, pos), blockSize, convolver.inpdata (ch));
            const auto heapCallsBefore = allocationsCounted();
            const auto processStart = ownCpuSeconds();
            {
                AllocationScope countHeapCalls;
                convolver.process (true);
            }
            processSeconds += ownCpuSeconds() - processStart;
            heapCalls += allocationsCounted() - heapCallsBefore;
            benchmark::DoNotOptimize (convolver.outdata (0)[0]);
        }
        cpuSeconds += processSeconds + cpuSecondsOf (workers) - workersBefore;
        audioSeconds += input.getNumSamples() / 48000.0;
    }

    /** CPU time of the workers and of the calling thread in process() over the passes, per
        second of audio. */
    double msPerSecond() const { return audioSeconds > 0.0 ? 1000.0 * cpuSeconds / audioSeconds : 0.0; }

private:
public:
    uint64_t heapCalls = 0; // on the calling thread

private:
    Convproc convolver;
    int blockSize;
    bool ready = false;
    juce::AudioBuffer<float> input;
    std::set<pid_t> workers; // the threads start_process made
    double cpuSeconds = 0.0, audioSeconds = 0.0;
};

/** range(1) = 1: blocks at the audio rate (sleeping in between), so zita's workers run
    between blocks as in a host; 0: back to back, each block waiting for the workers. */
void ZitaAgainstOurs (benchmark::State& state)
{
    const auto block = (int) state.range (0);
    const auto realTime = state.range (1) != 0;
    const auto suffix = std::string (realTime ? " at the audio rate " : " ") + std::to_string (block);
    const auto cab1 = defaultCab1Index();

    juce::AudioBuffer<float> ir;
    if (! fetchIRForAnalysis (cab1, 0, nullptr, ir, 48000.0))
    {
        state.SkipWithError ("factory IR missing");
        return;
    }

    ZitaRunner zita (ir, block);
    if (! zita.isReady())
    {
        state.SkipWithError ("zita-convolver could not be set up");
        return;
    }
    ConvolverRunner ours ({ cab1, cab1 }, block);
    ours.setAudioRate (realTime);

    for (auto _ : state)
    {
        zita.runPass (realTime);
        ours.runPass();
    }

    RowResult zitaRow;
    zitaRow.cpuMsPerSecond = zita.msPerSecond();
    zitaRow.audioAllocations = (double) zita.heapCalls;
    results()["zita convolvers" + suffix] = zitaRow;
    const auto ourRow = ours.finish (state, "our convolvers beside zita" + suffix);
    state.counters["zita_ms_per_s"] = zitaRow.cpuMsPerSecond;
    state.counters["ours_ms_per_s"] = ourRow.cpuMsPerSecond;
}
} // namespace

BENCHMARK (ZitaAgainstOurs)->Name ("zita_against_ours")->ArgNames ({ "block", "audio_rate" })
    ->ArgsProduct ({ { 64, 128 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->Iterations (2);
