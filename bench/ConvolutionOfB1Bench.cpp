// B1c: the four convolvers of B1 alone (CORAL I and DIAMOND I on both channels, 48 kHz,
// 128-sample blocks); "B1c framework": the framework's convolution on the same IRs, as the
// reference.
#include "BenchSettings.h"
#include "ProcessorRunner.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
void B1c_ConvolutionOfB1 (benchmark::State& state)
{
    using tonvik::bench::factoryIndexOf;
    const int blockSize = 128;
    const std::vector<int> irs { factoryIndexOf ("CORAL I"), factoryIndexOf ("DIAMOND I"),
                                 factoryIndexOf ("CORAL I"), factoryIndexOf ("DIAMOND I") };

    tonvik::bench::ConvolverRunner runner (irs, blockSize);
    tonvik::bench::ConvolverRunner framework (irs, blockSize, true);
    for (auto _ : state)
    {
        runner.runPass();
        framework.runPass();
    }
    framework.finish (state, "B1c framework");
    runner.finish (state, "B1c");
}
} // namespace

BENCHMARK (B1c_ConvolutionOfB1)->Unit (benchmark::kMillisecond)->Iterations (5);
