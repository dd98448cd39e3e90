/*
 * Each RIFF chunk is put together in memory from little-endian fields and a body, and the finished
 * chunks are then joined behind a RIFF header. The header fields follow from the arguments, with
 * nothing checked, so a caller can state sizes or formats that do not fit the bytes.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** Builds RIFF/WAVE byte images chunk by chunk, including malformed ones. */
namespace tonvik::test::wav
{
using Bytes = std::vector<uint8_t>;

// Lowest byte first: 0x1234 in two bytes gives 0x34, 0x12. Bits above numBytes are dropped.
inline void putLE (Bytes& out, uint64_t value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        out.push_back ((uint8_t) (value >> (8 * i)));
}

/** A chunk whose stated size is the body's size unless given; odd bodies get a pad byte. */
inline Bytes chunk (const std::string& id, const Bytes& body, int64_t statedSize = -1)
{
    Bytes out (id.begin(), id.end());
    // A stated size changes this field alone; the body and its padding stay as they are. The pad
    // byte is not counted.
    putLE (out, statedSize < 0 ? body.size() : (uint64_t) statedSize, 4);
    out.insert (out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0)
        out.push_back (0);
    return out;
}

inline Bytes fmt (int formatTag, int channels, uint32_t sampleRate, int bitsPerSample, int bodySize = 16)
{
    Bytes body;
    const auto blockAlign = channels * bitsPerSample / 8;
    putLE (body, (uint64_t) formatTag, 2);
    putLE (body, (uint64_t) channels, 2);
    putLE (body, sampleRate, 4);
    putLE (body, (uint64_t) sampleRate * (uint64_t) blockAlign, 4);
    putLE (body, (uint64_t) blockAlign, 2);
    putLE (body, (uint64_t) bitsPerSample, 2);
    // A bodySize below 16 cuts fields off the end, a larger one appends zeros.
    body.resize ((size_t) bodySize, 0);
    return chunk ("fmt ", body);
}

inline Bytes data (size_t numBytes)
{
    Bytes body (numBytes, 0);
    for (size_t i = 0; i < numBytes; ++i)
        body[i] = (uint8_t) (i * 37u);
    return chunk ("data", body);
}

inline Bytes file (const std::vector<Bytes>& chunks, const char* riff = "RIFF", const char* wave = "WAVE")
{
    Bytes content;
    for (const auto& c : chunks)
        content.insert (content.end(), c.begin(), c.end());

    Bytes out (riff, riff + 4);
    // The size counts the four "WAVE" bytes too: for mono16(), 24 + 208 + 4 = 236.
    putLE (out, content.size() + 4, 4);
    out.insert (out.end(), wave, wave + 4);
    out.insert (out.end(), content.begin(), content.end());
    return out;
}

inline Bytes mono16()
{
    return file ({ fmt (1, 1, 44100, 16), data (200) });
}

inline Bytes eightBit()
{
    return file ({ fmt (1, 1, 44100, 8), data (200) });
}
} // namespace tonvik::test::wav
