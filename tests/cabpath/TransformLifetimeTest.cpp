// A host that ends without deleting its instances keeps running them on its audio threads
// while the library's static destructors run. The transforms an engine runs must stay
// until the engine goes, and FFTW's planner is cleaned up only once no plan is left.
#include "engine/cabpath/FftwRealTransform.h"
#include "engine/cabpath/PartitionedConvolution.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

// The test binary is linked with --wrap=fftwf_cleanup: every cleanup of the planner is counted.
namespace
{
std::atomic<int> plannerCleanups { 0 };
}

extern "C" void __real_fftwf_cleanup();
extern "C" void __wrap_fftwf_cleanup()
{
    ++plannerCleanups;
    __real_fftwf_cleanup();
}

namespace
{
constexpr int blockSize = 64;
constexpr double rate = 48000.0;

std::unique_ptr<PartitionedConvolution> makeEngine()
{
    // Long enough for a head and several later parts, each with transforms of its own size.
    juce::AudioBuffer<float> ir (1, 24000);
    juce::Random random (7);
    for (int i = 0; i < ir.getNumSamples(); ++i)
        ir.setSample (0, i, (random.nextFloat() - 0.5f) * std::exp (-(float) i / 4000.0f));

    auto engine = std::make_unique<PartitionedConvolution> (PartitionedConvolution::partitionSizeFor (blockSize));
    engine->loadImpulseResponse (std::move (ir), rate);
    engine->prepare (rate);
    return engine;
}

float inputSample (int64_t n)
{
    return (float) ((n * 7919) % 201 - 100) / 100.0f;
}

/** Runs an engine block by block on a thread of its own, as a host's audio thread does,
    keeping every output sample, until asked to stop. */
class AudioThread
{
public:
    explicit AudioThread (PartitionedConvolution& e) : engine (e), thread ([this] { run(); }) {}

    ~AudioThread() { stop(); }

    void waitForBlocks (int64_t count)
    {
        const auto target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::yield();
    }

    std::vector<float> stop()
    {
        if (thread.joinable())
        {
            stopping = true;
            thread.join();
        }
        return output;
    }

private:
    void run()
    {
        output.reserve (1 << 22);
        std::vector<float> block (blockSize);
        int64_t n = 0;
        while (! stopping.load() && output.size() + blockSize <= output.capacity())
        {
            for (auto& x : block)
                x = inputSample (n++);
            float* channels[] = { block.data() };
            engine.process (juce::dsp::AudioBlock<float> (channels, 1, (size_t) blockSize));
            output.insert (output.end(), block.begin(), block.end());
            ++blocks;
        }
    }

    PartitionedConvolution& engine;
    std::vector<float> output;
    std::atomic<bool> stopping { false };
    std::atomic<int64_t> blocks { 0 };
    std::thread thread;
};

std::vector<float> referenceOutput (size_t length)
{
    auto engine = makeEngine();
    std::vector<float> out (length);
    for (size_t start = 0; start < length; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
            out[start + (size_t) i] = inputSample ((int64_t) start + i);
        float* channels[] = { out.data() + start };
        engine->process (juce::dsp::AudioBlock<float> (channels, 1, (size_t) blockSize));
    }
    return out;
}
} // namespace

TEST (TransformLifetime, EnginesRunOnThroughTheLibrarysTeardownAndThePlannerGoesWithTheLast)
{
    auto first = makeEngine(), second = makeEngine();
    {
        AudioThread audioA (*first), audioB (*second);
        audioA.waitForBlocks (50);
        audioB.waitForBlocks (50);

        // What the library's last static destructor does when the process ends.
        RealFft::releaseCache();
        EXPECT_EQ (plannerCleanups.load(), 0) << "the planner went while engines still held plans";

        audioA.waitForBlocks (500);
        audioB.waitForBlocks (500);
        const auto outA = audioA.stop();
        const auto outB = audioB.stop();

        // Every block, before and after the teardown, is what an engine untouched by it plays.
        const auto expected = referenceOutput (std::max (outA.size(), outB.size()));
        for (const auto* out : { &outA, &outB })
        {
            size_t firstDifference = 0;
            while (firstDifference < out->size() && (*out)[firstDifference] == expected[firstDifference])
                ++firstDifference;
            EXPECT_EQ (firstDifference, out->size()) << "of " << out->size() << " samples";
        }
    }

    first.reset();
    EXPECT_EQ (plannerCleanups.load(), 0);
    second.reset();
    EXPECT_EQ (plannerCleanups.load(), 1) << "the planner goes with the last plan";

    // A transform asked for after the teardown is not kept, and the planner goes with it.
    {
        const auto late = RealFft::ofSize (256);
        EXPECT_EQ (plannerCleanups.load(), 1);
    }
    EXPECT_EQ (plannerCleanups.load(), 2);
}

TEST (TransformLifetime, WithEveryEngineGoneTheTeardownCleansUpAtOnce)
{
    {
        auto engine = makeEngine();
        AudioThread audio (*engine);
        audio.waitForBlocks (20);
    }
    // The cache still holds the transforms; they and the planner go with the teardown.
    EXPECT_EQ (plannerCleanups.load(), 0);
    RealFft::releaseCache();
    EXPECT_EQ (plannerCleanups.load(), 1);
}
