/*
 * Checks two scans that report whether any sample of the given channels exceeds a threshold in
 * magnitude or is NaN. Both are wrapped in the same function type, so the widest vector version
 * and the portable one face the same cases. The first test hides one chosen value in otherwise
 * quiet channels and compares the answer with a scalar test; the second checks that a scan stays
 * within the channel and sample counts it is given.
 */
#include "engine/dsp/ThresholdScan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using tonvik::dsp::anyMagnitudeAbovePortable;
using tonvik::dsp::widestMagnitudeScan;

using Scan = std::function<bool (const float* const*, int, int, float)>;

TEST (ThresholdScan, FindsOneSampleAboveTheThresholdOrNaNAnywhereInEitherChannel)
{
    // Both scans (the widest one on this processor, and the portable one) against the plain test, with
    // one sample just at, just beside or far from the threshold, at every place of blocks whose
    // lengths cover the vector steps and the samples left after them.
    const std::pair<const char*, Scan> scans[] = { { "widest", widestMagnitudeScan() }, { "portable", anyMagnitudeAbovePortable } };
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    for (const auto threshold : { 0.99884939f, 0.5f, 4.0f })
    {
        // The nearest floats on either side of the threshold, so a scan that mixed up "above" with
        // "at or above" would be caught.
        const auto above = std::nextafter (threshold, inf), below = std::nextafter (threshold, 0.0f);
        const float values[] = { threshold, -threshold, below, above, -above, 2.0f * threshold, inf, -inf, nan, -nan,
                                 std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max() };

        for (const auto length : { 1, 7, 8, 15, 16, 17, 31, 32, 33, 61, 64, 100 })
            for (int place = 0; place < length; ++place)
                for (const auto value : values)
                    for (const auto channel : { 0, 1 })
                    {
                        std::vector<float> left ((size_t) length), right ((size_t) length);
                        for (int i = 0; i < length; ++i)
                        {
                            // The filler reaches at most 0.9 of the threshold, so the answer
                            // depends on the placed value alone.
                            left[(size_t) i] = 0.9f * threshold * std::sin (0.3f * (float) i);
                            right[(size_t) i] = -0.9f * threshold * std::cos (0.7f * (float) i);
                        }
                        (channel == 0 ? left : right)[(size_t) place] = value;
                        const float* channels[] = { left.data(), right.data() };
                        // Written as a negated comparison so that NaN counts as above; abs (value)
                        // > threshold would be false for it.
                        const auto expected = ! (std::abs (value) <= threshold);

                        for (const auto& [name, scan] : scans)
                            ASSERT_EQ (scan (channels, 2, length, threshold), expected)
                                << name << ": " << value << " at " << place << " of " << length << " on channel " << channel
                                << ", threshold " << threshold;
                    }
    }
}

TEST (ThresholdScan, LooksOnlyAtTheSamplesAndChannelsItIsGiven)
{
    std::vector<float> left (64, 0.1f), right (64, 0.1f);
    // The loud samples sit at index 40 on the left and 3 on the right; everything else is 0.1,
    // well below the threshold of 1.
    left[40] = 2.0f;
    right[3] = 2.0f;
    const float* channels[] = { left.data(), right.data() };
    for (const auto& scan : { Scan (widestMagnitudeScan()), Scan (anyMagnitudeAbovePortable) })
    {
        // 40 samples cover the indices 0 to 39 and stop just short of the loud one; the next line
        // takes in one more and must find it.
        EXPECT_FALSE (scan (channels, 1, 40, 1.0f));
        EXPECT_TRUE (scan (channels, 1, 41, 1.0f));
        // Starting from the second pointer makes the right channel the only one looked at, up to
        // index 2.
        EXPECT_FALSE (scan (channels + 1, 1, 3, 1.0f));
        // Within four samples only the right channel has a hit, so the scan must go on past a
        // quiet first channel.
        EXPECT_TRUE (scan (channels, 2, 4, 1.0f));
        // No channels or no samples means nothing is above, although the pointers lead to loud
        // samples.
        EXPECT_FALSE (scan (channels, 0, 64, 1.0f));
        EXPECT_FALSE (scan (channels, 2, 0, 1.0f));
    }
}
} // namespace
