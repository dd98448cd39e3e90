#pragma once

#include <array>

namespace tonvik::ids
{
/** Every parameter ID, in the order the processor keeps their raw values. */
inline constexpr std::array<const char*, 31> rawValueOrder {
    "bypassOn", "outputGain", "clipMode", "monoStereoMode", "push", "size",
    "cab1Index", "cab2Index", "cab1On", "cab2On", "cab1PhaseFlip", "cab2PhaseFlip",
    "cab1Vol", "cab2Vol", "cab1Delay", "cab2Delay", "cabBlend", "shortRoomMix",
    "unmudOn", "unmudThresh", "cabEqBypass", "cabEqHPF", "cabEqLPF",
    "eq60", "eq125", "eq250", "eq500", "eq1k", "eq2k", "eq4k", "eq8k"
};

/** Index of each parameter in `rawValueOrder`. */
enum Raw : int
{
    bypassOn, outputGain, clipMode, monoStereoMode, push, size,
    cab1Index, cab2Index, cab1On, cab2On, cab1PhaseFlip, cab2PhaseFlip,
    cab1Vol, cab2Vol, cab1Delay, cab2Delay, cabBlend, shortRoomMix,
    unmudOn, unmudThresh, cabEqBypass, cabEqHPF, cabEqLPF,
    eq60, eq125, eq250, eq500, eq1k, eq2k, eq4k, eq8k,
    numRaw
};

/** The 30 parameters whose changes mark a slot dirty; position i is bit i of a dirty mask
    and index i of a slot's baseline. */
inline constexpr std::array<const char*, 30> trackedOrder {
    "outputGain", "clipMode", "monoStereoMode", "push", "size",
    "cab1Index", "cab2Index", "cab1On", "cab2On", "cab1PhaseFlip", "cab2PhaseFlip",
    "cab1Vol", "cab2Vol", "cab1Delay", "cab2Delay", "cabBlend", "shortRoomMix",
    "unmudOn", "unmudThresh", "cabEqHPF", "cabEqLPF",
    "eq60", "eq125", "eq250", "eq500", "eq1k", "eq2k", "eq4k", "eq8k", "cabEqBypass"
};

inline constexpr int numTracked = (int) trackedOrder.size();
} // namespace tonvik::ids
