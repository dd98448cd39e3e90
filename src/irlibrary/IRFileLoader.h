#pragma once

#include "irlibrary/UserIRBank.h"

#include <cstdint>

namespace tonvik::userir
{
/** Why a user IR file was not loaded; the numbers are the codes of the skip summaries. */
enum IRLoadError : int
{
    irLoaded = 0,
    irNotWavOrAiff = 1,
    irLargerThan4MB = 2,
    irLongerThan3Seconds = 3,
    irUnreadable = 4,
    irSilent = 5,
    irNoRoomInCab = 6,
    irPathTooLong = 7
};

constexpr int numIRLoadErrorCodes = 8;
constexpr size_t maxIRFileBytes = 4194304;
constexpr uint64_t cabMemoryBudgetBytes = 134217728;

/** Loads one WAV or AIFF file (mono or stereo, 1000-384000 Hz, at most 3 s and 4 MB)
    into `out` as one channel: the average of both channels for stereo, samples as
    stored. On success adds its sample memory (4 bytes a sample) to `bytesUsed`, which
    must stay within the cab's 128 MiB. Any thread; touches no shared state. */
IRLoadError loadIRFile (const juce::String& path, CabCore::UserIRBank::IR& out, uint64_t& bytesUsed);

/** The decoding half of loadIRFile for bytes already in memory: fills `out.buffer`
    and `out.sampleRate` only. */
IRLoadError decodeIRImage (const void* data, size_t size, CabCore::UserIRBank::IR& out, uint64_t& bytesUsed);
} // namespace tonvik::userir
