// IR preparation at another rate, on the message thread: a 3 s user IR at 384 kHz played at
// 44.1 kHz, and a factory IR (44.1 kHz) played at 192 kHz, through the band limit every IR
// gets. "libsoxr": Debian's libsoxr on the same IRs (very high quality, linear phase), the
// resampler the band limit replaced, for comparison; built only when it is installed.
#include "engine/cabpath/BandLimitedResampler.h"
#include "engine/cabpath/IRPreparation.h"

#include <benchmark/benchmark.h>
#if TONVIK_BENCH_WITH_SOXR
 #include <soxr.h>
#endif

namespace
{
struct ResampleCase
{
    juce::AudioBuffer<float> ir;
    double from, to;
};

ResampleCase resampleCase (int which)
{
    if (which == 0)
    {
        const double rate = 384000.0;
        juce::AudioBuffer<float> ir (1, (int) (3.0 * rate));
        juce::Random random (3);
        for (int i = 0; i < ir.getNumSamples(); ++i)
            ir.setSample (0, i, (float) ((random.nextDouble() * 2.0 - 1.0) * std::exp (-3.0 * i / rate)));
        return { std::move (ir), rate, 44100.0 };
    }

    const auto& entry = getFactoryIRs().front();
    juce::AudioBuffer<float> ir;
    double rate = 0.0;
    decodeEmbeddedWav (entry.data, entry.size, ir, rate);
    normaliseIR (ir, rate);
    return { std::move (ir), rate, 192000.0 };
}

const char* caseName (int which)
{
    return which == 0 ? "user 3 s 384 kHz to 44.1 kHz" : "factory 44.1 kHz to 192 kHz";
}

void IRResample (benchmark::State& state)
{
    const auto c = resampleCase ((int) state.range (0));
    bandlimit::MinimumPhaseLowpass::shared(); // designed once per process, not per IR
    juce::AudioBuffer<float> out;
    for (auto _ : state)
    {
        resampleIR (c.ir, c.from, c.to, out);
        benchmark::DoNotOptimize (out.getReadPointer (0)[0]);
    }
    state.SetLabel (caseName ((int) state.range (0)));
}

#if TONVIK_BENCH_WITH_SOXR
void IRResampleLibsoxr (benchmark::State& state)
{
    const auto c = resampleCase ((int) state.range (0));
    const auto length = (size_t) std::lround (c.ir.getNumSamples() * c.to / c.from);
    std::vector<float> out (length);
    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto quality = soxr_quality_spec (SOXR_VHQ | SOXR_LINEAR_PHASE, 0);
    for (auto _ : state)
    {
        size_t written = 0;
        soxr_oneshot (c.from, c.to, 1, c.ir.getReadPointer (0), (size_t) c.ir.getNumSamples(), nullptr,
                      out.data(), length, &written, &io, &quality, nullptr);
        benchmark::DoNotOptimize (out[0]);
    }
    state.SetLabel (caseName ((int) state.range (0)));
}
BENCHMARK (IRResampleLibsoxr)->Name ("ir_resample_libsoxr")->ArgName ("case")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
#endif

} // namespace

BENCHMARK (IRResample)->Name ("ir_resample")->ArgName ("case")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
