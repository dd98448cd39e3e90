#pragma once

#include "engine/cabpath/IRPreparation.h"

#include <vector>

namespace tonvik::test
{
/** The band limit every IR is played through, sampled at `rate` (an IR of one unit sample). */
inline std::vector<float> bandLimitResponse (double rate)
{
    juce::AudioBuffer<float> one (1, 1), out;
    one.setSample (0, 0, 1.0f);
    resampleIR (one, rate, rate, out);
    return { out.getReadPointer (0), out.getReadPointer (0) + out.getNumSamples() };
}

/** Second tap over first of the two-tap IR whose played response is `response` at `rate`: a
    least-squares fit of the band limit's response and the same one sample later. */
inline float secondTapOverFirst (const std::vector<float>& response, double rate)
{
    const auto h = bandLimitResponse (rate);
    double aa = 0.0, ab = 0.0, bb = 0.0, ya = 0.0, yb = 0.0;
    for (size_t n = 0; n < response.size(); ++n)
    {
        const auto a = n < h.size() ? (double) h[n] : 0.0;
        const auto b = n >= 1 && n - 1 < h.size() ? (double) h[n - 1] : 0.0;
        aa += a * a;
        ab += a * b;
        bb += b * b;
        ya += response[n] * a;
        yb += response[n] * b;
    }
    const auto determinant = aa * bb - ab * ab;
    const auto first = (ya * bb - yb * ab) / determinant;
    const auto second = (yb * aa - ya * ab) / determinant;
    return first != 0.0 ? (float) (second / first) : 0.0f;
}
} // namespace tonvik::test
