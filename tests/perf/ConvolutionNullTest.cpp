// Every convolver configuration the benchmarks run, nulled against an offline
// double-precision convolution with the same IR: partition sizes, non-uniform heads,
// block sizes that split or straddle partitions, resampled IRs and the four tail offsets.
#include "perf/ReferenceConvolution.h"
#include "support/Signals.h"

#include "engine/cabpath/ConvolverSlot.h"
#include "engine/cabpath/PartitionedConvolution.h"
#include "resources/FactoryIRs.h"
#include "engine/cabpath/IRPreparation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using namespace tonvik::test;

namespace
{
// hostBlocks is cycled through for as long as the signal lasts, so it must not be empty, and none
// of its sizes may exceed preparedBlock, the maximum the slot is prepared for.
struct NullCase
{
    std::string name;
    double rate;
    int preparedBlock;
    std::vector<int> hostBlocks;
    std::string factoryIR; // empty: a user IR of `userTaps` samples at `rate`
    int userTaps = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures;
// otherwise it would dump the struct's raw bytes.
void PrintTo (const NullCase& c, std::ostream* os) { *os << c.name; }

// Factory indices start at 1, so 0 can stand for an unknown name. The test must rule out 0 before
// playedIR subtracts 1 to get a vector position.
int factoryIndexOf (const std::string& name)
{
    for (const auto& ir : getFactoryIRs())
        if (ir.name == juce::String (name))
            return ir.index;
    return 0;
}

CabCore::UserIRBank::IR makeRoomIR (int taps, double rate)
{
    CabCore::UserIRBank::IR ir;
    ir.buffer.setSize (1, taps);
    // The seed is the length, so every call with the same taps gives the same noise. The envelope
    // falls to e^-3, about 5 %, at the end, which keeps the late partitions audible enough to be
    // tested.
    juce::Random random (taps);
    for (int i = 0; i < taps; ++i)
        ir.buffer.setSample (0, i, (float) ((random.nextDouble() * 2.0 - 1.0) * std::exp (-3.0 * i / (double) taps)));
    ir.sampleRate = rate;
    ir.name = "room";
    ir.path = "/irs/room.wav";
    return ir;
}

/** The IR an engine plays: prepared, resampled and scaled as the framework scales a resampled IR. */
juce::AudioBuffer<float> playedIR (const NullCase& c, const CabCore::UserIRBank& bank)
{
    juce::AudioBuffer<float> ir;
    // Stays at the playback rate for a user IR, which was made at that rate, so the gain at the
    // end is then 1.
    double irRate = c.rate;
    if (c.factoryIR.empty())
    {
        EXPECT_TRUE (fetchIRForAnalysis (1, 1, &bank, ir, c.rate));
    }
    else
    {
        const auto index = factoryIndexOf (c.factoryIR);
        const auto& entry = getFactoryIRs()[(size_t) index - 1];
        // Decoded only to learn the file's own rate; the samples that are used come from
        // fetchIRForAnalysis.
        juce::AudioBuffer<float> decoded;
        EXPECT_TRUE (decodeEmbeddedWav (entry.data, entry.size, decoded, irRate));
        EXPECT_TRUE (fetchIRForAnalysis (index, 0, nullptr, ir, c.rate));
    }
    // Resampling to a higher rate gives more samples and so a larger sum. An IR of 48 kHz played
    // at 96 kHz has twice the samples and is scaled by 0.5.
    ir.applyGain ((float) (irRate / c.rate));
    return ir;
}

class ConvolutionNull : public ::testing::TestWithParam<NullCase> {};
} // namespace

TEST_P (ConvolutionNull, OutputNullsAgainstOfflineConvolution)
{
    const auto& c = GetParam();
    // Declared outside the slot loop because each slot is given its address and must not outlive
    // it.
    CabCore::UserIRBank bank;
    if (c.factoryIR.empty())
    {
        CabCore::UserIRBank::IRList irs;
        irs.push_back (makeRoomIR (c.userTaps, c.rate));
        bank.publish (std::move (irs));
    }
    else
    {
        ASSERT_GT (factoryIndexOf (c.factoryIR), 0) << c.factoryIR;
    }

    const auto ir = playedIR (c, bank);
    // The first 0.1 s is processed but not compared. At 48 kHz that is 4800 samples, and with
    // 144000 taps the length becomes 4800 + 144000 + 14400 = 163200, so the comparison also covers
    // output that the whole IR contributes to.
    const auto fadeEnd = (int) (0.1 * c.rate);
    const auto length = fadeEnd + ir.getNumSamples() + (int) (0.3 * c.rate);
    const auto input = makeWhiteNoise (length, 0.1, 11);
    const auto reference = convolveOffline (input, ir.getReadPointer (0), (size_t) ir.getNumSamples());

    // Four slots, one with each tail quarter and each instance's place.
    for (int s = 0; s < 4; ++s)
    {
        ConvolverSlot slot;
        slot.setTailPhase (s);
        // Gives 1, 2, 3, 0 for the four slots, so each instance phase occurs once and is never
        // equal to the tail phase.
        slot.setInstancePhase ((s + 1) % 4);
        slot.setBank (&bank);
        slot.prepare ({ c.rate, (juce::uint32) c.preparedBlock, 1 });
        if (c.factoryIR.empty())
        {
            slot.requestUserIR (1);
            slot.loadInitialIRs (1);
        }
        else
        {
            slot.loadInitialIRs (factoryIndexOf (c.factoryIR));
        }
        // Nothing below waits for a load, so the engine has to be in place before the first block.
        ASSERT_TRUE (slot.hasInstalledEngine());

        auto output = input;
        // The slot works in place on a copy of the input. The minimum shortens the last block so
        // that it ends with the signal.
        for (int start = 0, k = 0; start < length; ++k)
        {
            const auto n = std::min (c.hostBlocks[(size_t) k % c.hostBlocks.size()], length - start);
            float* channels[] = { output.data() + start };
            juce::dsp::AudioBlock<float> block (channels, 1, (size_t) n);
            slot.process (juce::dsp::ProcessContextReplacing<float> (block));
            start += n;
        }

        double errorEnergy = 0.0, referenceEnergy = 0.0;
        for (int i = fadeEnd; i < length; ++i)
        {
            const auto e = (double) output[(size_t) i] - reference[(size_t) i];
            errorEnergy += e * e;
            referenceEnergy += reference[(size_t) i] * reference[(size_t) i];
        }
        ASSERT_GT (referenceEnergy, 0.0);
        // The limit of -100 dB is an energy ratio of 1e-10, or an error of about 1e-5 of the
        // reference's amplitude. An error of exactly zero gives minus infinity, which also passes.
        const auto relativeErrorDb = 10.0 * std::log10 (errorEnergy / referenceEnergy);
        // The slot number is part of the key because a repeated key would overwrite the value of
        // the slot before.
        RecordProperty ("relative_error_db_" + std::to_string (s), std::to_string (relativeErrorDb));
        EXPECT_LT (relativeErrorDb, -100.0) << "slot " << s << ", " << ir.getNumSamples() << " taps";
    }
}

// The user IRs of 9600, 24000 and 144000 taps last 0.2, 0.5 and 3 s at 48 kHz. The B3 cases
// prepare for 4096 samples but mostly deliver far fewer, in sizes that do not line up. The names
// become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P (
    BenchConfigurations, ConvolutionNull,
    ::testing::Values (
        NullCase { "B1Coral", 48000.0, 128, { 128 }, "CORAL I" },
        NullCase { "B1Diamond", 48000.0, 128, { 128 }, "DIAMOND I" },
        NullCase { "B2", 48000.0, 512, { 512 }, "CORAL I" },
        NullCase { "B3", 48000.0, 4096, { 64, 128, 256, 480 }, "DIAMOND I" },
        NullCase { "B3OddBlocks", 48000.0, 4096, { 1, 7, 300, 4096, 33, 255, 257 }, "CORAL I" },
        NullCase { "B4", 48000.0, 128, { 128 }, "", 144000 },
        NullCase { "B5", 48000.0, 128, { 128 }, "GARNET II" },
        NullCase { "B7", 96000.0, 128, { 128 }, "DIAMOND I" },
        NullCase { "B6Short64", 48000.0, 64, { 64 }, "", 9600 },
        NullCase { "B6Mid128", 48000.0, 128, { 128 }, "", 24000 },
        NullCase { "B6Long64", 48000.0, 64, { 64 }, "", 144000 },
        NullCase { "B6Long512", 48000.0, 512, { 512 }, "", 144000 }),
    [] (const auto& info) { return info.param.name; });

//==============================================================================
// The engine against the framework's convolution, which it replaced: every factory IR and a
// 3 s user IR, at the rates a host is likely to run, must sound the same. At another rate than
// the IR's own, the framework gets the IR as the engine resamples it (the framework's own
// interpolation colours it), scaled by the rates' ratio as both do.
namespace
{
struct EngineNullCase
{
    std::string name;
    double rate;
    int factoryIndex; // 0: a 3 s user IR at 48 kHz
};

void PrintTo (const EngineNullCase& c, std::ostream* os) { *os << c.name; }

class EngineAgainstFramework : public ::testing::TestWithParam<EngineNullCase> {};

std::vector<EngineNullCase> engineNullCases()
{
    std::vector<EngineNullCase> cases;
    for (auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        // The cast to int keeps the decimal point out, since test names may hold only letters,
        // digits and underscores.
        const auto suffix = "At" + std::to_string ((int) rate);
        for (const auto& ir : getFactoryIRs())
            cases.push_back ({ "Factory" + std::to_string (ir.index) + suffix, rate, ir.index });
        cases.push_back ({ "UserIR3s" + suffix, rate, 0 });
    }
    return cases;
}

/** The IR as a slot hands it to its engine, with its own rate. */
bool slotIR (int factoryIndex, juce::AudioBuffer<float>& ir, double& irRate)
{
    if (factoryIndex == 0)
    {
        // Made at 48 kHz whatever the test's rate, so the cases at 44.1 and 96 kHz also go through
        // resampling.
        const auto room = makeRoomIR (3 * 48000, 48000.0);
        irRate = room.sampleRate;
        return copyUserIR (room, ir) && normaliseIR (ir, irRate);
    }

    const auto& entry = getFactoryIRs()[(size_t) factoryIndex - 1];
    return decodeEmbeddedWav (entry.data, entry.size, ir, irRate) && normaliseIR (ir, irRate);
}
} // namespace

TEST_P (EngineAgainstFramework, OutputNullsAgainstTheFrameworkConvolution)
{
    const auto& c = GetParam();
    juce::AudioBuffer<float> ir;
    double irRate = 0.0;
    ASSERT_TRUE (slotIR (c.factoryIndex, ir, irRate));

    constexpr int blockSize = 128;
    // The engine plays every IR through the band limit, at its own rate too.
    juce::AudioBuffer<float> irCopy;
    // The framework gets this resampled copy, while ir stays as it is for the engine, which is
    // given the IR's own rate and resamples by itself.
    ASSERT_TRUE (resampleIR (ir, irRate, c.rate, irCopy));
    irCopy.applyGain ((float) (irRate / c.rate));
    const auto length = irCopy.getNumSamples() + (int) (0.25 * c.rate);
    const auto input = makeWhiteNoise (length, 0.1, 23);

    // The convolution keeps a reference to the queue, so the queue must be declared first and
    // destroyed last.
    juce::dsp::ConvolutionMessageQueue queue;
    juce::dsp::Convolution reference (juce::dsp::Convolution::NonUniform { 0 }, queue);
    // Trimming, normalising and stereo are off so that the framework plays exactly the samples
    // prepared above. Loading before prepare() makes the IR ready for the first block instead of
    // arriving later from the background thread.
    reference.loadImpulseResponse (std::move (irCopy), c.rate, juce::dsp::Convolution::Stereo::no,
                                   juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    reference.prepare ({ c.rate, (juce::uint32) blockSize, 1 });

    PartitionedConvolution engine (PartitionedConvolution::partitionSizeFor (blockSize));
    engine.loadImpulseResponse (std::move (ir), irRate);
    engine.prepare (c.rate);
    // Equal sizes show that both sides have their IR installed and that the engine resampled to
    // the same length.
    ASSERT_EQ (engine.getCurrentIRSize(), reference.getCurrentIRSize());

    auto expected = input, actual = input;
    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = (size_t) std::min (blockSize, length - start);
        float* referenceChannels[] = { expected.data() + start };
        juce::dsp::AudioBlock<float> referenceBlock (referenceChannels, 1, n);
        reference.process (juce::dsp::ProcessContextReplacing<float> (referenceBlock));

        float* channels[] = { actual.data() + start };
        engine.process (juce::dsp::AudioBlock<float> (channels, 1, n));
    }

    double errorEnergy = 0.0, referenceEnergy = 0.0;
    // Compares from the very first sample: unlike the slot test, no start-up stretch is left out.
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto e = (double) actual[i] - (double) expected[i];
        errorEnergy += e * e;
        referenceEnergy += (double) expected[i] * expected[i];
    }
    ASSERT_GT (referenceEnergy, 0.0);
    // The floor turns an exact match into -300 dB, a finite number that can be recorded.
    const auto relativeErrorDb = 10.0 * std::log10 (juce::jmax (1.0e-30, errorEnergy / referenceEnergy));
    RecordProperty ("relative_error_db", std::to_string (relativeErrorDb));
    EXPECT_LT (relativeErrorDb, -100.0) << ir.getNumSamples() << " taps";
}

INSTANTIATE_TEST_SUITE_P (EveryIR, EngineAgainstFramework, ::testing::ValuesIn (engineNullCases()),
                          [] (const auto& info) { return info.param.name; });

// Plays one noise, resets, then plays another and compares with the offline convolution of the
// second alone, so anything left over from the first shows up as error.
TEST (EngineReset, ResetAnywhereStartsFromSilence)
{
    // A long IR, so that the later parts are in the middle of their work at the reset.
    const double rate = 48000.0;
    const auto room = makeRoomIR (60000, rate);
    juce::AudioBuffer<float> ir (room.buffer);

    // Each reset falls inside a partition as well as after a shortened host block: 33333 samples
    // are 333 blocks of 100 plus 33, and 260 partitions of 128 plus 53.
    for (const auto& [partition, blockOfHost, resetAfter] : { std::tuple { 64, 64, 20000 }, std::tuple { 128, 100, 33333 },
                                                              std::tuple { 256, 480, 50001 } })
    {
        const int hostBlock = blockOfHost; // a lambda may not capture a structured binding in C++17
        PartitionedConvolution engine (partition);
        // The engine takes the buffer by move, and the original is needed for the next round and
        // for the reference.
        auto copy = ir;
        engine.loadImpulseResponse (std::move (copy), rate);
        engine.prepare (rate);

        // Three times the level of the noise after the reset, so that any remainder stands out.
        // The 80000 samples that follow are longer than the 60000 taps, so every part of the IR
        // gets to play.
        const auto before = makeWhiteNoise (resetAfter, 0.3, 5);
        const auto after = makeWhiteNoise (80000, 0.1, 6);
        // Takes the samples by value and returns the processed copy, so that the input stays
        // intact for the reference convolution.
        const auto run = [&] (std::vector<float> samples)
        {
            for (int start = 0; start < (int) samples.size(); start += hostBlock)
            {
                float* channels[] = { samples.data() + start };
                engine.process (juce::dsp::AudioBlock<float> (channels, 1, (size_t) std::min (hostBlock, (int) samples.size() - start)));
            }
            return samples;
        };

        run (before);
        engine.reset();
        const auto output = run (after);
        juce::AudioBuffer<float> played; // the engine plays every IR through the band limit
        ASSERT_TRUE (resampleIR (ir, rate, rate, played));
        const auto reference = convolveOffline (after, played.getReadPointer (0), (size_t) played.getNumSamples());

        double errorEnergy = 0.0, referenceEnergy = 0.0;
        for (size_t i = 0; i < output.size(); ++i)
        {
            const auto e = (double) output[i] - reference[i];
            errorEnergy += e * e;
            referenceEnergy += reference[i] * reference[i];
        }
        EXPECT_LT (10.0 * std::log10 (errorEnergy / referenceEnergy), -100.0) << "partition " << partition;
    }
}
