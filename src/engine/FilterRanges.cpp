/*
 * Builds the two cutoff ranges from three functions each: travel to hertz, hertz to travel, and
 * snapping to a legal value. The two directions must stay inverses of each other, so a change to a
 * zone or factor in one belongs in the other as well. Both snap before converting back, so hertz
 * values between whole numbers share one position.
 */
#include "engine/FilterRanges.h"

#include <cmath>

namespace tonvikFilters
{
namespace
{
constexpr float lowestCutoff = 10.0f;
constexpr float highestCutoff = 20000.0f;
constexpr float offZone = 0.02f;
constexpr float hpfOff = 0.0f;
constexpr float lpfOff = 20001.0f;

// Comparisons are written so that NaN lands on the Off value.
float snapHpf (float v)
{
    const auto r = std::round (v);
    // 9.4 rounds to 9 and becomes Off, 9.5 rounds to 10 and stays, and 30000 is held at 20000.
    return r >= lowestCutoff ? juce::jmin (r, highestCutoff) : hpfOff;
}

float snapLpf (float v)
{
    const auto r = std::round (v);
    // 20000.4 gives 20000, 20000.6 gives Off, and 3 is raised to 10.
    return r <= highestCutoff ? juce::jmax (r, lowestCutoff) : lpfOff;
}

float pivotPower (float pivot, float exponent)
{
    return pivot * (float) std::pow ((double) (highestCutoff / pivot), (double) exponent);
}

float logPosition (float frequency, float pivot)
{
    return (float) (std::log ((double) (frequency / pivot)) / std::log ((double) (highestCutoff / pivot)));
}
} // namespace

juce::NormalisableRange<float> makePlumoHpfRange (float pivot)
{
    auto from0To1 = [pivot] (float, float, float x)
    {
        if (! (x >= offZone))
            return hpfOff;
        x = juce::jmin (x, 1.0f);
        // With a pivot of 80, x = 0.26 gives 10 + 70 * 0.24 / 0.48 = 45 Hz, and x = 0.75 below
        // gives 80 * sqrt(250), about 1265 Hz.
        if (x <= 0.5f)
            return lowestCutoff + (pivot - lowestCutoff) * (x - offZone) / 0.48f;
        return pivotPower (pivot, (x - 0.5f) * 2.0f);
    };

    auto to0To1 = [pivot] (float, float, float v)
    {
        const auto w = snapHpf (v);
        if (w <= 0.0f)
            return 0.0f;
        // The lower bound on the divisor avoids 0 / 0 for a pivot of 10 Hz.
        if (w <= pivot)
            return offZone + 0.48f * (w - lowestCutoff) / juce::jmax (pivot - lowestCutoff, 0.0001f);
        return juce::jlimit (offZone, 1.0f, 0.5f + 0.5f * logPosition (w, pivot));
    };

    auto snap = [] (float, float, float v) { return snapHpf (v); };

    return { hpfOff, highestCutoff, std::move (from0To1), std::move (to0To1), std::move (snap) };
}

juce::NormalisableRange<float> makePlumoLpfRange (float pivot)
{
    auto from0To1 = [pivot] (float, float, float x)
    {
        if (! (x <= 1.0f - offZone))
            return lpfOff;
        // Stretches the travel below the Off zone to 0..1. With a pivot of 5000, x = 0.735 gives y
        // = 0.75 and 5000 * sqrt(4) = 10000 Hz.
        const auto y = juce::jmax (x, 0.0f) / 0.98f;
        if (y <= 0.5f)
            return lowestCutoff + (pivot - lowestCutoff) * 2.0f * y;
        return pivotPower (pivot, (y - 0.5f) * 2.0f);
    };

    auto to0To1 = [pivot] (float, float, float v)
    {
        const auto w = snapLpf (v);
        if (w >= lpfOff)
            return 1.0f;
        if (w <= pivot)
            return 0.49f * (w - lowestCutoff) / juce::jmax (pivot - lowestCutoff, 0.0001f);
        const auto f = 0.98f * (0.5f + 0.5f * logPosition (w, pivot));
        return f < 0.0f ? 0.0f : juce::jmin (f, 0.98f);
    };

    auto snap = [] (float, float, float v) { return snapLpf (v); };

    return { lowestCutoff, lpfOff, std::move (from0To1), std::move (to0To1), std::move (snap) };
}
} // namespace tonvikFilters
