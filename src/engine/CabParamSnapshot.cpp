/*
 * Turns the raw atomic parameter values into one plain struct for the cab code. Each field goes
 * through a small reader that copes with a null pointer and, for indexes and delays, limits the
 * range. Levels, blend and room mix are passed on as they are.
 */
#include "engine/CabParamSnapshot.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace tonvik::ids;

const std::atomic<float>* rawAt (const RawParameterValues& raw, Raw id) noexcept
{
    return raw[(size_t) id];
}

// Nearest index with ties to even, kept within 1..count; NaN gives 1.
int cabIndexFrom (const std::atomic<float>* raw, int count, int fallback) noexcept
{
    if (raw == nullptr)
        return fallback;

    const auto v = (double) raw->load (std::memory_order_relaxed);
    // The negated test catches NaN too, which must not reach the integer cast below.
    if (! (v >= 1.0))
        return 1;
    if (v >= (double) count)
        return count;

    const auto below = std::floor (v);
    const auto fraction = v - below;
    auto index = (int) below;
    // 2.6 gives 3, while the ties 2.5 and 3.5 give 2 and 4.
    if (fraction > 0.5 || (fraction == 0.5 && (index % 2) != 0))
        ++index;
    return std::clamp (index, 1, count);
}

bool switchFrom (const std::atomic<float>* raw) noexcept
{
    return raw != nullptr && raw->load (std::memory_order_relaxed) > 0.5f;
}

float valueFrom (const std::atomic<float>* raw) noexcept
{
    return raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f;
}

// NaN gives 0.
float delayFrom (const std::atomic<float>* raw) noexcept
{
    const auto v = valueFrom (raw);
    if (! (v > 0.0f))
        return 0.0f;
    return std::min (v, 2.0f);
}
} // namespace

CabParamSnapshot readCabParamSnapshot (const RawParameterValues& raw, int factoryIRCount) noexcept
{
    // At least 1, because std::clamp needs its upper bound not to lie below the lower one.
    const auto count = std::max (1, factoryIRCount);

    CabParamSnapshot s;
    s.cab1Index = cabIndexFrom (rawAt (raw, cab1Index), count, 1);
    // The fallback follows the default that makeCabsGroup gives this parameter: 10, or the last IR
    // when there are fewer.
    s.cab2Index = cabIndexFrom (rawAt (raw, cab2Index), count, std::min (count, 10));
    s.cab1On = switchFrom (rawAt (raw, cab1On));
    s.cab2On = switchFrom (rawAt (raw, cab2On));
    s.cab1PhaseFlip = switchFrom (rawAt (raw, cab1PhaseFlip));
    s.cab2PhaseFlip = switchFrom (rawAt (raw, cab2PhaseFlip));
    s.cab1Vol = valueFrom (rawAt (raw, cab1Vol));
    s.cab2Vol = valueFrom (rawAt (raw, cab2Vol));
    s.cab1Delay = delayFrom (rawAt (raw, cab1Delay));
    s.cab2Delay = delayFrom (rawAt (raw, cab2Delay));
    s.cabBlend = valueFrom (rawAt (raw, cabBlend));
    s.shortRoomMix = valueFrom (rawAt (raw, shortRoomMix));
    return s;
}
