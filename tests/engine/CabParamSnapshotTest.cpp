/*
 * Checks how raw parameter floats turn into a cab snapshot whose indexes and delays are in range.
 * The first tests call readCabParamSnapshot() on hand-made arrays of pointers, where a null entry
 * stands for a missing parameter and the catalogue size is chosen freely. The later ones go
 * through a full processor, whose parameters are set by id and read back with snapshotCabParams(),
 * at the end from a second thread while the first keeps moving them.
 */
#include "engine/CabParamSnapshot.h"
#include "resources/FactoryIRs.h"
#include "plugin/TonvikAudioProcessor.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace
{
using namespace tonvik::ids;

/** Raw values the snapshot can read, each present or missing. */
struct RawValues
{
    // The pointers lead into this object's own storage and start out null, so a value that a test
    // does not set reads as missing. The atomics make the struct non-copyable, so no copy can
    // point into another object.
    std::array<std::atomic<float>, numRaw> storage {};
    RawParameterValues pointers {};

    void set (Raw id, float value)
    {
        storage[(size_t) id].store (value);
        pointers[(size_t) id] = &storage[(size_t) id];
    }
};

void setPlain (TonvikAudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.apvts.getParameter (id);
    // A failed ASSERT leaves only this helper: it names the id and avoids the null dereference,
    // and the calling test goes on.
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}
} // namespace

TEST (CabParamSnapshot, MissingRawValuesGiveFixedValues)
{
    // Cab 2 falls back to the tenth IR or, in a smaller catalogue, to the last: 25 gives 10, 3
    // gives 3. An empty catalogue still gives 1.
    const std::pair<int, int> catalogueAndCab2[] = { { 25, 10 }, { 10, 10 }, { 3, 3 }, { 1, 1 }, { 0, 1 } };

    for (const auto& [catalogue, cab2] : catalogueAndCab2)
    {
        SCOPED_TRACE (catalogue);
        const auto s = readCabParamSnapshot (RawParameterValues {}, catalogue);
        EXPECT_EQ (s.cab1Index, 1);
        EXPECT_EQ (s.cab2Index, cab2);
        EXPECT_FALSE (s.cab1On || s.cab2On || s.cab1PhaseFlip || s.cab2PhaseFlip);
        EXPECT_EQ (s.cab1Vol, 0.0f);
        EXPECT_EQ (s.cab2Vol, 0.0f);
        EXPECT_EQ (s.cab1Delay, 0.0f);
        EXPECT_EQ (s.cab2Delay, 0.0f);
        EXPECT_EQ (s.cabBlend, 0.0f);
        EXPECT_EQ (s.shortRoomMix, 0.0f);
    }
}

TEST (CabParamSnapshot, IndexesRoundToEvenAndStayInsideTheCatalogue)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float raw;
        int catalogue, index;
    };
    // Ties go to the even neighbour (2.5 to 2, 3.5 to 4) and the result is held in 1..catalogue,
    // so 0.5 rounds to 0 and is raised to 1. NaN gives 1. 3.0e9 does not fit an int, so it has to
    // be limited before the conversion, which would otherwise be undefined.
    const Case cases[] = {
        { 1.0f, 25, 1 },   { 2.5f, 25, 2 },   { 3.5f, 25, 4 },   { 1.5f, 25, 2 },  { 7.49f, 25, 7 },
        { 7.51f, 25, 8 },  { 0.0f, 25, 1 },   { 0.5f, 25, 1 },   { -3.0f, 25, 1 }, { 30.0f, 25, 25 },
        { 24.5f, 25, 24 }, { 25.4f, 25, 25 }, { 2.0f, 1, 1 },    { 2.0f, 0, 1 },   { 10.0f, 3, 3 },
        { nan, 25, 1 },    { inf, 25, 25 },   { -inf, 25, 1 },   { 3.0e9f, 25, 25 },
    };

    for (const auto& c : cases)
    {
        RawValues raw;
        raw.set (cab1Index, c.raw);
        raw.set (cab2Index, c.raw);
        const auto s = readCabParamSnapshot (raw.pointers, c.catalogue);
        EXPECT_EQ (s.cab1Index, c.index) << c.raw << " of " << c.catalogue;
        EXPECT_EQ (s.cab2Index, c.index) << c.raw << " of " << c.catalogue;
    }
}

TEST (CabParamSnapshot, DelaysAreLimitedWhileLevelsBlendAndRoomPassThrough)
{
    RawValues raw;
    raw.set (cab1Delay, 2.3f);
    raw.set (cab2Delay, -0.1f);
    raw.set (cab1Vol, -60.0f);
    raw.set (cab2Vol, 12.5f);
    raw.set (cabBlend, 0.37f);
    raw.set (shortRoomMix, 1.2f);
    // A switch is on only above one half: 0.51 is on, 0.5 is off.
    raw.set (cab1On, 0.51f);
    raw.set (cab2On, 0.5f);
    raw.set (cab1PhaseFlip, 1.0f);
    raw.set (cab2PhaseFlip, 0.0f);

    // Delays are held in 0..2, so 2.3 becomes 2 and -0.1 becomes 0, while a room mix of 1.2 comes
    // through as it is.
    auto s = readCabParamSnapshot (raw.pointers, 25);
    EXPECT_EQ (s.cab1Delay, 2.0f);
    EXPECT_EQ (s.cab2Delay, 0.0f);
    EXPECT_EQ (s.cab1Vol, -60.0f);
    EXPECT_EQ (s.cab2Vol, 12.5f);
    EXPECT_EQ (s.cabBlend, 0.37f);
    EXPECT_EQ (s.shortRoomMix, 1.2f);
    EXPECT_TRUE (s.cab1On);
    EXPECT_FALSE (s.cab2On);
    EXPECT_TRUE (s.cab1PhaseFlip);
    EXPECT_FALSE (s.cab2PhaseFlip);

    raw.set (cab1Delay, 1.234f);
    raw.set (cab2Delay, std::numeric_limits<float>::quiet_NaN());
    s = readCabParamSnapshot (raw.pointers, 25);
    EXPECT_EQ (s.cab1Delay, 1.234f);
    EXPECT_EQ (s.cab2Delay, 0.0f);
}

TEST (CabParamSnapshot, ProcessorSnapshotFollowsItsParameters)
{
    TonvikAudioProcessor processor;
    const auto n = std::max (1, (int) getFactoryIRs().size());

    auto s = processor.snapshotCabParams();
    EXPECT_EQ (s.cab1Index, 1);
    EXPECT_EQ (s.cab2Index, std::min (n, 10));
    EXPECT_TRUE (s.cab1On);
    EXPECT_TRUE (s.cab2On);

    setPlain (processor, "cab1Index", 7.0f);
    setPlain (processor, "cab2Index", 1000.0f);
    setPlain (processor, "cab2PhaseFlip", 1.0f);
    setPlain (processor, "cab1On", 0.0f);
    setPlain (processor, "cab1Vol", -12.3f);
    setPlain (processor, "cab2Delay", 1.5f);
    setPlain (processor, "cabBlend", 0.25f);
    setPlain (processor, "shortRoomMix", 0.8f);

    s = processor.snapshotCabParams();
    EXPECT_EQ (s.cab1Index, std::min (7, n));
    EXPECT_EQ (s.cab2Index, n);
    EXPECT_TRUE (s.cab2PhaseFlip);
    EXPECT_FALSE (s.cab1PhaseFlip);
    EXPECT_FALSE (s.cab1On);
    // Near, not equal: -12.3 travels as the normalised (-12.3 + 60) / 70, about 0.681, and can
    // come back with a rounding error.
    EXPECT_NEAR (s.cab1Vol, -12.3f, 1e-4f);
    EXPECT_NEAR (s.cab2Delay, 1.5f, 1e-6f);
    EXPECT_NEAR (s.cabBlend, 0.25f, 1e-6f);
    EXPECT_NEAR (s.shortRoomMix, 0.8f, 1e-6f);
}

// The audio thread reads snapshots while the host or the editor moves parameters.
TEST (CabParamSnapshot, ConcurrentReadersSeeOnlyValidValues)
{
    TonvikAudioProcessor processor;
    const auto n = std::max (1, (int) getFactoryIRs().size());
    std::atomic<bool> stop { false };
    std::atomic<int> invalid { 0 }, reads { 0 };

    std::thread reader ([&] {
        while (! stop.load())
        {
            const auto s = processor.snapshotCabParams();
            if (s.cab1Index < 1 || s.cab1Index > n || s.cab2Index < 1 || s.cab2Index > n
                || s.cab1Delay < 0.0f || s.cab1Delay > 2.0f || s.cab1Vol < -60.0f || s.cab1Vol > 10.0f)
                invalid.fetch_add (1);
            reads.fetch_add (1);
        }
    });

    auto* index = processor.apvts.getParameter ("cab1Index");
    auto* delay = processor.apvts.getParameter ("cab1Delay");
    auto* level = processor.apvts.getParameter ("cab1Vol");
    // The 2000 steps alone could be over before the reader has started, so the loop also waits for
    // 100 reads.
    for (int i = 0; i < 2000 || reads.load() < 100; ++i)
    {
        const auto x = (float) (i % 101) / 100.0f;
        index->setValueNotifyingHost (x);
        delay->setValueNotifyingHost (1.0f - x);
        level->setValueNotifyingHost (x);
    }

    // The reader uses the locals by reference, so it must end before they do; destroying a thread
    // that is still joinable would also terminate the process.
    stop = true;
    reader.join();
    EXPECT_EQ (invalid.load(), 0);
}
