// The engines of one channel take the input spectra another of them has made where their stages
// match. Whatever they share, each must give, bit for bit, what it gives when it makes every
// transform itself: with matching and differing layouts, at any block size and rate, through
// cab changes, crossfades, resets and a blend that silences a cab and brings it back; and an
// engine that is retired and freed leaves nothing behind that another engine would read.
#include "cabpath/TestIRs.h"
#include "engine/cabpath/CabEngine.h"
#include "engine/cabpath/PartitionedConvolution.h"
#include "engine/cabpath/TransformExchange.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace tonvik::test;

namespace
{
std::vector<float> decayingIR (int taps, uint32_t seed)
{
    std::vector<float> ir ((size_t) taps);
    juce::Random random ((juce::int64) seed);
    for (int i = 0; i < taps; ++i)
        ir[(size_t) i] = (float) ((random.nextDouble() * 2.0 - 1.0) * std::exp (-3.0 * i / (double) taps));
    return ir;
}

std::unique_ptr<PartitionedConvolution> engineFor (int taps, uint32_t seed, int partition)
{
    const auto samples = decayingIR (taps, seed);
    juce::AudioBuffer<float> ir (1, taps);
    ir.copyFrom (0, 0, samples.data(), taps);
    auto engine = std::make_unique<PartitionedConvolution> (partition);
    engine->loadImpulseResponse (std::move (ir), 0.0);
    engine->prepare (48000.0);
    return engine;
}

/** Two cabs of one channel as the cab engine drives them: cab 2 changed with a crossfade (both its
    engines run), cab 1 switched off and back on (reset), cab 2 blended out (its history kept)
    and back. Returns every output each engine gave, in order, and the transforms shared. */
std::vector<float> playChannel (int tapsA, int tapsB, int tapsC, int block, bool share, uint64_t& sharedTransforms)
{
    const auto partition = PartitionedConvolution::partitionSizeFor (block);
    TransformExchange channel;
    channel.prepare (block);
    channel.setSharing (share);

    auto cab1 = engineFor (tapsA, 1, partition);
    auto cab2 = engineFor (tapsB, 2, partition);
    std::unique_ptr<PartitionedConvolution> incoming;
    cab1->attach (channel, 0);
    cab2->attach (channel, 0);

    const auto length = std::max ({ tapsA, tapsB, tapsC }) * 2 + 9000;
    const auto input = makeWhiteNoise (length, 0.3, 17);
    const auto blockAt = [block] (int samples) { return samples / block; };
    const auto swapAt = blockAt (length / 6), swapEnd = blockAt (length / 6 + 2000);
    const auto offFrom = blockAt (length / 3), offTo = blockAt (length / 3 + 3000);
    const auto keptFrom = blockAt (length / 2), keptTo = blockAt (length / 2 + 7000);

    std::vector<float> out;
    out.reserve ((size_t) length * 3);
    std::vector<float> buffer;
    const auto run = [&] (PartitionedConvolution& engine, int start, int n)
    {
        buffer.assign (input.begin() + start, input.begin() + start + n);
        float* channels[] = { buffer.data() };
        engine.process (juce::dsp::AudioBlock<float> (channels, 1, (size_t) n));
        out.insert (out.end(), buffer.begin(), buffer.end());
    };

    for (int b = 0, start = 0; start < length; ++b, start += block)
    {
        const auto n = std::min (block, length - start);
        if (b == swapAt)
        {
            // Differently placed tails: only the stages of the same size and place share.
            incoming = engineFor (tapsC, 3, partition);
            incoming->attach (channel, 3 * partition);
        }
        if (b == swapEnd)
        {
            cab2->detach();
            cab2 = std::move (incoming);
        }
        if (b == offTo)
            cab1->reset();

        // As the cab engine runs them: every engine takes a partition before any goes on.
        for (int done = 0; done < n;)
        {
            const auto piece = std::min (n - done, partition - (int) (channel.now() % partition));
            if (b < offFrom || b >= offTo)
                run (*cab1, start + done, piece);
            if (b >= keptFrom && b < keptTo)
                cab2->keepHistory (input.data() + start + done, piece);
            else
                run (*cab2, start + done, piece);
            if (incoming != nullptr)
                run (*incoming, start + done, piece);
            channel.advance (piece);
            done += piece;
        }
    }

    sharedTransforms = channel.getTransformsShared();
    return out;
}
} // namespace

TEST (SharedTransforms, EnginesOfAChannelGiveWhatEnginesOfTheirOwnGive)
{
    struct Layouts
    {
        const char* name;
        int tapsA, tapsB, tapsC;
    };
    const Layouts layouts[] = {
        { "one length", 6000, 6000, 6000 },
        { "short and long", 300, 9000, 40000 },
        { "long, longer", 30000, 60000, 2000 },
    };

    for (const auto& layout : layouts)
        for (const auto block : { 1, 17, 64, 100, 4096 })
        {
            if (block == 1 && layout.tapsC + layout.tapsB > 20000)
                continue; // a long run of one-sample calls proves nothing more
            SCOPED_TRACE (std::string (layout.name) + ", block " + std::to_string (block));
            uint64_t shared = 0, sharedByReference = 0;
            const auto sharing = playChannel (layout.tapsA, layout.tapsB, layout.tapsC, block, true, shared);
            const auto reference = playChannel (layout.tapsA, layout.tapsB, layout.tapsC, block, false, sharedByReference);
            ASSERT_EQ (sharing.size(), reference.size());
            EXPECT_EQ (sharedByReference, 0u);
            EXPECT_GT (shared, (uint64_t) sharing.size() / 3 / (uint64_t) PartitionedConvolution::partitionSizeFor (block))
                << "the heads of both cabs run in step";
            for (size_t i = 0; i < sharing.size(); ++i)
                ASSERT_EQ (sharing[i], reference[i]) << i;
        }
}

namespace
{
/** Decaying noise of 40 ms, 150 ms and 0.5 s at one rate. */
struct LengthsCatalogue
{
    explicit LengthsCatalogue (double rate)
    {
        for (const auto seconds : { 0.04, 0.15, 0.5 })
            add (makeWav ({ decayingIR ((int) (seconds * rate), (uint32_t) (seconds * 1000.0)) }, rate));
    }

    static constexpr int shortest = 1, middle = 2, longest = 3;
    std::vector<FactoryIR> entries;

private:
    void add (juce::MemoryBlock bytes)
    {
        storage.push_back (std::move (bytes));
        entries.push_back ({ storage.back().getData(), storage.back().getSize(), "IR", (int) entries.size() + 1 });
    }

    std::deque<juce::MemoryBlock> storage;
};

/** Cab 1 and cab 2 of one channel, their tails placed as the processor places those of channel
    `tailPhase / 2`, through cab changes and blend moves, in blocks of `block`. */
std::vector<float> playCabs (double rate, int block, int tailPhase, bool share, uint64_t& sharedTransforms)
{
    LengthsCatalogue catalogue (rate);
    CabEngine engine;
    engine.setTailPhases (tailPhase);
    engine.setSharesTransforms (share);
    engine.setFactoryCatalogue (catalogue.entries);
    engine.prepare ({ rate, (juce::uint32) block, 1 });

    CabParamSnapshot s;
    s.cab1On = s.cab2On = true;
    s.cab1Index = LengthsCatalogue::shortest;
    s.cab2Index = LengthsCatalogue::middle;
    s.cabBlend = 0.5f;
    engine.setParameters (s, rate);
    engine.getSlot (1).loadInitialIRs (s.cab1Index);
    engine.getSlot (2).loadInitialIRs (s.cab2Index);

    const auto length = (int) (1.2 * rate);
    auto signal = makeWhiteNoise (length, 0.3, 23);
    int next = 0;
    const auto until = [&] (double seconds)
    {
        for (const auto end = std::min (length, (int) (seconds * rate)); next < end;)
        {
            const auto n = std::min (block, length - next);
            float* channels[] = { signal.data() + next };
            engine.process (juce::dsp::AudioBlock<float> (channels, 1, (size_t) n), s);
            next += n;
        }
    };
    const auto changeCab = [&] (int cab, int index)
    {
        (cab == 1 ? s.cab1Index : s.cab2Index) = index;
        engine.getSlot (cab).requestFactoryIR (index);
        // The message thread's tick: it also frees the engines the audio thread retired.
        engine.getSlot (1).serviceRequests();
        engine.getSlot (2).serviceRequests();
    };
    const auto blendTo = [&] (float blend)
    {
        s.cabBlend = blend;
        engine.setParameters (s, rate);
    };

    until (0.15);
    changeCab (2, LengthsCatalogue::longest);
    until (0.35);
    blendTo (0.0f); // cab 2 silenced: it keeps its history
    until (0.45);
    changeCab (2, LengthsCatalogue::middle); // retires the first engine, which cab 1 shared with
    until (0.6);
    blendTo (0.5f);
    until (0.7);
    changeCab (1, LengthsCatalogue::longest); // both cabs on one layout
    until (0.85);
    blendTo (1.0f); // cab 1 silenced
    until (1.0);
    blendTo (0.5f);
    until (1.2);

    sharedTransforms = engine.getTransformsShared();
    return signal;
}
} // namespace

TEST (SharedTransforms, TwoCabsSoundAsTwoCabsThatShareNothing)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto block : { 1, 17, 64, 100, 4096 })
        {
            if (block == 1 && rate > 48000.0)
                continue;
            for (const auto tailPhase : { 0, 2 })
            {
                if (tailPhase != 0 && block < 64)
                    continue;
                SCOPED_TRACE (std::to_string ((int) rate) + " Hz, block " + std::to_string (block) + ", tail phase "
                              + std::to_string (tailPhase));
                uint64_t shared = 0, sharedByReference = 0;
                const auto sharing = playCabs (rate, block, tailPhase, true, shared);
                const auto reference = playCabs (rate, block, tailPhase, false, sharedByReference);
                EXPECT_EQ (sharedByReference, 0u);
                EXPECT_GT (shared, (uint64_t) (rate / PartitionedConvolution::partitionSizeFor (block)))
                    << "at least a second's partitions";
                for (size_t i = 0; i < sharing.size(); ++i)
                    ASSERT_EQ (sharing[i], reference[i]) << i;
            }
        }
}
