#pragma once

#include "engine/ParameterIds.h"

#include <array>
#include <atomic>

/** The cab parameters as one set of plain values, read once per block. Indexes are
    1-based positions in the factory IR catalogue. */
struct CabParamSnapshot
{
    int cab1Index = 1;
    int cab2Index = 1;
    bool cab1On = false;
    bool cab2On = false;
    bool cab1PhaseFlip = false;
    bool cab2PhaseFlip = false;
    float cab1Vol = 0.0f;   // dB
    float cab2Vol = 0.0f;   // dB
    float cab1Delay = 0.0f; // ms, 0..2
    float cab2Delay = 0.0f; // ms, 0..2
    float cabBlend = 0.0f;
    float shortRoomMix = 0.0f;
};

using RawParameterValues = std::array<std::atomic<float>*, tonvik::ids::numRaw>;

/** Reads the cab parameters from raw values that may be null (a parameter the tree
    lacks), limits the indexes to 1..max(1, factoryIRCount) and the delays to 0..2 ms.
    Lock-free and allocation-free. */
CabParamSnapshot readCabParamSnapshot (const RawParameterValues& raw, int factoryIRCount) noexcept;
