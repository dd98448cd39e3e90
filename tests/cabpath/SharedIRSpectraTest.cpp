// The IR spectra stages share: one copy for the same taps and partition size, none for
// taps that differ in one sample or another partition size, and none kept once no stage holds it.
#include "engine/cabpath/SharedIRSpectra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using tonvik::spectra::SharedSpectra;

// Counts how often the compute callback really runs and stamps each computed buffer with a mark,
// so a test can tell a shared copy from a fresh one by pointer, by count and by content.
struct Counted
{
    int computed = 0;

    SharedSpectra get (const std::vector<float>& taps, int partition, float mark = 1.0f)
    {
        return tonvik::spectra::sharedIRSpectra (taps.data(), (int) taps.size(), partition, 4 * (size_t) partition,
                                                 [this, mark] (FftwBuffer& spectra) {
                                                     ++computed;
                                                     // Only element 0 is written, as it is the only one
                                                     // the tests read; a mark from a later call shows up
                                                     // only if that call computed.
                                                     spectra.data()[0] = mark;
                                                 });
    }
};

std::vector<float> someTaps (int n)
{
    std::vector<float> taps ((size_t) n);
    for (int i = 0; i < n; ++i)
        taps[(size_t) i] = 1.0f / (float) (i + 3);
    return taps;
}
} // namespace

TEST (SharedIRSpectra, SameTapsAndPartitionShareOneComputedCopy)
{
    Counted counted;
    const auto taps = someTaps (300);
    const auto first = counted.get (taps, 64);
    // The copied vector has its own address, so a match must come from the tap values; mark 2
    // would replace the 1 if this call computed.
    const auto second = counted.get (std::vector<float> (taps), 64, 2.0f);
    EXPECT_EQ (first.get(), second.get());
    EXPECT_EQ (counted.computed, 1);
    EXPECT_EQ (second->data()[0], 1.0f);
}

TEST (SharedIRSpectra, OtherTapsOrPartitionGetTheirOwn)
{
    Counted counted;
    auto taps = someTaps (300);
    const auto base = counted.get (taps, 64);
    const auto otherPartition = counted.get (taps, 128);
    const auto shorter = counted.get (std::vector<float> (taps.begin(), taps.end() - 1), 64);
    // One representable step up from 1/153, the smallest change a float can hold.
    taps[150] = std::nextafter (taps[150], 1.0f);
    const auto oneSampleOff = counted.get (taps, 64);

    // All four handles are still held here, so no buffer's address can be reused and the pointer
    // comparisons mean something.
    EXPECT_EQ (counted.computed, 4);
    EXPECT_NE (base.get(), otherPartition.get());
    EXPECT_NE (base.get(), shorter.get());
    EXPECT_NE (base.get(), oneSampleOff.get());
}

TEST (SharedIRSpectra, NothingIsKeptOnceNoStageHoldsIt)
{
    Counted counted;
    const auto taps = someTaps (500);
    // The returned owner is a temporary that dies with this statement, leaving only the weak
    // pointer.
    std::weak_ptr<const FftwBuffer> released = counted.get (taps, 64);
    EXPECT_TRUE (released.expired());

    const auto again = counted.get (taps, 64, 3.0f);
    EXPECT_EQ (counted.computed, 2);
    EXPECT_EQ (again->data()[0], 3.0f);
}
