#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace tonvik::userir
{
/** One cab's user library: full file paths in library order and the 1-based
    selection (0 = the cab plays its factory IR). */
struct CabPaths
{
    juce::StringArray paths;
    int selected = 0;

    bool operator== (const CabPaths& other) const { return paths == other.paths && selected == other.selected; }
    bool operator!= (const CabPaths& other) const { return ! operator== (other); }
};

/** Both cabs' libraries; index 0 is cab 1. The content of the "USER_CABS" tree. */
struct UserCabsState
{
    std::array<CabPaths, 2> cab;

    bool operator== (const UserCabsState& other) const { return cab == other.cab; }
    bool operator!= (const UserCabsState& other) const { return ! operator== (other); }
};

/** Cab number (1 or 2) to array index; anything but 2 means cab 1. */
constexpr int cabIndexFor (int cabNumber) noexcept { return cabNumber == 2 ? 1 : 0; }

constexpr int maxIRsPerCab = 512;
constexpr int maxPathLength = 2048;
constexpr const char* irFileExtensions = "wav;aif;aiff";
} // namespace tonvik::userir
