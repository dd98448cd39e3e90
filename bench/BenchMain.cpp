// Benchmarks run with a JUCE message thread (the bench thread itself, which
// also services the processor between blocks) and a temporary HOME.
#include "AllocationCounter.h"
#include "BenchResults.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "common/TemporaryHome.h"

int main (int argc, char** argv)
{
    tonvik::TemporaryHome home ("tonvik-bench-home");
    if (! home.isValid())
        return 2;

    {
        // The counter must see both C++ and C allocations, or a zero proves nothing.
        tonvik::bench::resetAllocationCount();
        {
            tonvik::bench::AllocationScope scope;
            auto* object = new int (1);
            benchmark::DoNotOptimize (object);
            delete object;
            juce::HeapBlock<float> block (16);
            benchmark::DoNotOptimize (block.get());
        }
        if (tonvik::bench::allocationsCounted() < 2)
            return 3;
        tonvik::bench::resetAllocationCount();
    }

    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        tonvik::bench::printTargets();
        benchmark::Shutdown();
    }
    return 0;
}
