/*
 * Finds the sample data and its format in a WAV, RF64, AIFF or AIFC image in memory, and builds a
 * small new image from the result. The scanners walk the chunks, checking every stated size
 * against the bytes at hand before reading a body, and accept sound data that is cut short but no
 * other chunk that is. They report the frames promised and the frames present separately.
 * buildMinimalImage takes such a scan with the same bytes and writes only a format chunk and the
 * frames present.
 */
#include "irlibrary/AudioChunkScan.h"

#include <cstring>

namespace tonvik::userir
{
namespace
{
// These readers put numbers together byte by byte, so they need no alignment and do not depend on
// the host's byte order. They check no bounds; the callers do.
uint16_t le16 (const uint8_t* p) noexcept { return (uint16_t) (p[0] | (p[1] << 8)); }
uint32_t le32 (const uint8_t* p) noexcept { return (uint32_t) le16 (p) | ((uint32_t) le16 (p + 2) << 16); }
uint64_t le64 (const uint8_t* p) noexcept { return (uint64_t) le32 (p) | ((uint64_t) le32 (p + 4) << 32); }
uint16_t be16 (const uint8_t* p) noexcept { return (uint16_t) ((p[0] << 8) | p[1]); }
uint32_t be32 (const uint8_t* p) noexcept { return ((uint32_t) be16 (p) << 16) | be16 (p + 2); }

bool isId (const uint8_t* p, const char* id) noexcept { return std::memcmp (p, id, 4) == 0; }

bool isSupportedDepth (ScannedAudio::Encoding encoding, uint32_t bits) noexcept
{
    if (encoding == ScannedAudio::Encoding::floatingPoint)
        return bits == 32;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

/** Sizes of one chunk, checked against the bytes that follow its header. */
struct ChunkSpan
{
    uint64_t stated = 0;       // body size the header claims
    bool fits = false;         // the whole body lies inside the bytes
    bool padFits = false;      // ... and so does its pad byte
};

// A body of 5 bytes with 5 available fits, but its pad byte does not. The sum is formed only once
// stated is known to fit, so a huge 64-bit size cannot wrap it.
ChunkSpan spanOf (uint64_t stated, uint64_t available) noexcept
{
    ChunkSpan span;
    span.stated = stated;
    span.fits = stated <= available;
    span.padFits = span.fits && stated + (stated & 1u) <= available;
    return span;
}

// The KSDATAFORMAT_SUBTYPE GUID tail shared by PCM and IEEE float.
const uint8_t subFormatTail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

// The caller has made sure that size bytes are there. On false, out may be partly filled, and the
// caller drops it.
bool parseWavFormat (const uint8_t* body, uint64_t size, ScannedAudio& out) noexcept
{
    if (size < 16)
        return false;

    const auto tag = le16 (body);
    const auto channels = le16 (body + 2);
    const auto blockAlign = le16 (body + 12);
    const auto bits = le16 (body + 14);

    if (tag == 1)
        out.encoding = ScannedAudio::Encoding::integer;
    else if (tag == 3)
        out.encoding = ScannedAudio::Encoding::floatingPoint;
    else if (tag == 0xfffe && size >= 40 && std::memcmp (body + 28, subFormatTail, sizeof (subFormatTail)) == 0
             && (le32 (body + 24) == 1 || le32 (body + 24) == 3))
        out.encoding = le32 (body + 24) == 1 ? ScannedAudio::Encoding::integer : ScannedAudio::Encoding::floatingPoint;
    else
        return false;

    out.numChannels = channels;
    out.bitsPerSample = bits;
    // The sample rate is carried as raw bytes and goes unchanged into the rebuilt header.
    std::memcpy (out.rateBytes, body + 4, 4);

    // The stated block size must match the frame size worked out from channels and depth, because
    // samples padded into wider containers would otherwise be read at the wrong stride. It is
    // compared last, after channels and depth have proved usable.
    return channels > 0 && isSupportedDepth (out.encoding, bits) && blockAlign == out.bytesPerFrame();
}

std::optional<ScannedAudio> scanWav (const uint8_t* bytes, size_t size) noexcept
{
    const bool isRF64 = isId (bytes, "RF64");
    if (! (isRF64 || isId (bytes, "RIFF")) || ! isId (bytes + 8, "WAVE"))
        return std::nullopt;

    const uint64_t total = size;
    // This limits only where a chunk header may lie; bodies are checked against total. RF64 goes
    // by the real size, since its 32-bit field cannot hold a large one.
    const uint64_t limit = isRF64 ? total : std::min<uint64_t> (total, 8 + (uint64_t) le32 (bytes + 4));

    ScannedAudio scan;
    scan.container = ScannedAudio::Container::wav;
    bool haveFormat = false, haveData = false, haveDs64 = false;
    uint64_t rf64DataSize = 0, declaredBytes = 0, presentBytes = 0;

    // The condition keeps the 8 header bytes inside the image, so total - body below cannot go
    // under zero.
    for (uint64_t header = 12; header + 8 <= limit;)
    {
        const auto* id = bytes + header;
        const uint64_t body = header + 8;
        uint64_t stated = le32 (bytes + header + 4);

        // In RF64 this value says that the true size is in the ds64 chunk, which must therefore
        // have come before.
        if (isRF64 && isId (id, "data") && stated == 0xffffffffu)
        {
            if (! haveDs64)
                return std::nullopt;
            stated = rf64DataSize;
        }

        const auto span = spanOf (stated, total - body);

        if (isId (id, "data"))
        {
            // The first data chunk counts; a later one is only stepped over.
            if (! haveData)
            {
                haveData = true;
                scan.dataOffset = (size_t) body;
                declaredBytes = stated;
                presentBytes = std::min (stated, total - body);
            }
            if (! span.fits)
                break; // cut short: nothing can follow inside the bytes
        }
        else if (! span.fits)
        {
            // Unlike data, a chunk of another kind that runs past the end makes the whole image
            // refused, even after the sound.
            return std::nullopt;
        }
        else if (isId (id, "ds64") && isRF64 && header == 12)
        {
            if (stated < 28)
                return std::nullopt;
            // The data size follows the 8-byte RIFF size in the chunk.
            rf64DataSize = le64 (bytes + body + 8);
            haveDs64 = true;
        }
        else if (isId (id, "fmt ") && ! haveFormat)
        {
            if (! parseWavFormat (bytes + body, stated, scan))
                return std::nullopt;
            haveFormat = true;
        }

        if (! span.padFits)
            break; // the last chunk may lack its pad byte
        // Bodies start on even offsets: a header at 36 with a body of 5 puts the next header at
        // 50. Each round moves on by at least 8 bytes, so even empty chunks cannot hold the loop.
        header = body + stated + (stated & 1u);
    }

    if (! haveFormat || ! haveData)
        return std::nullopt;

    // Division drops a partial last frame: with 4-byte frames, 1000 bytes declared and 602 present
    // give 250 and 150 frames.
    scan.declaredFrames = declaredBytes / scan.bytesPerFrame();
    scan.framesPresent = presentBytes / scan.bytesPerFrame();
    return scan;
}

// The 18 bytes are channels (2), frames (4), bits (2) and the 80-bit sample rate (10), which is
// kept raw. AIFC adds a four-letter compression type, which settles byte order and number format;
// types that would need decoding are refused.
bool parseAiffCommon (const uint8_t* body, uint64_t size, bool isAifc, ScannedAudio& out, uint64_t& frames) noexcept
{
    if (size < 18)
        return false;

    const auto channels = (int16_t) be16 (body);
    frames = be32 (body + 2);
    const auto bits = (int16_t) be16 (body + 6);
    std::memcpy (out.rateBytes, body + 8, 10);

    out.encoding = ScannedAudio::Encoding::integer;
    out.littleEndian = false;

    if (isAifc && size >= 22)
    {
        const auto* type = body + 18;
        if (isId (type, "sowt"))
            out.littleEndian = true;
        else if (isId (type, "fl32") || isId (type, "FL32"))
            out.encoding = ScannedAudio::Encoding::floatingPoint;
        else if (! isId (type, "NONE") && ! isId (type, "twos"))
            return false;
    }

    // The fields are signed, so values from 0x8000 up read as negative and are refused before the
    // casts to unsigned.
    if (channels <= 0 || bits <= 0)
        return false;

    out.numChannels = (uint32_t) channels;
    out.bitsPerSample = (uint32_t) bits;
    return isSupportedDepth (out.encoding, out.bitsPerSample);
}

std::optional<ScannedAudio> scanAiff (const uint8_t* bytes, size_t size) noexcept
{
    const bool isAifc = isId (bytes + 8, "AIFC");
    if (! isId (bytes, "FORM") || ! (isAifc || isId (bytes + 8, "AIFF")))
        return std::nullopt;

    const uint64_t total = size;
    const uint64_t limit = std::min<uint64_t> (total, 8 + (uint64_t) be32 (bytes + 4));

    ScannedAudio scan;
    scan.container = ScannedAudio::Container::aiff;
    bool haveCommon = false, haveSound = false;
    uint64_t frames = 0, presentBytes = 0;

    for (uint64_t header = 12; header + 8 <= limit;)
    {
        const auto* id = bytes + header;
        const uint64_t body = header + 8;
        const uint64_t stated = be32 (bytes + header + 4);
        const auto span = spanOf (stated, total - body);

        if (isId (id, "SSND"))
        {
            const auto present = std::min (stated, total - body);
            if (! haveSound)
            {
                // The body starts with two 4-byte fields, offset and block size. Both the stated
                // and the present size must hold them before the offset is read.
                if (stated < 8 || present < 8)
                    return std::nullopt;
                const uint64_t offset = be32 (bytes + body);
                if (8 + offset > stated)
                    return std::nullopt;

                haveSound = true;
                const auto start = body + 8 + offset;
                // In an image cut short the offset can point past the end; the position is then
                // held at the end and no bytes count as present. With the body at 54, an offset of
                // 0 and 562 bytes in all, samples start at 62 and 500 bytes are present.
                scan.dataOffset = (size_t) std::min (start, total);
                presentBytes = start < body + present ? body + present - start : 0;
            }
            if (! span.fits)
                break;
        }
        else if (! span.fits)
        {
            return std::nullopt;
        }
        else if (isId (id, "COMM") && ! haveCommon)
        {
            if (! parseAiffCommon (bytes + body, stated, isAifc, scan, frames))
                return std::nullopt;
            haveCommon = true;
        }

        if (! span.padFits)
            break;
        header = body + stated + (stated & 1u);
    }

    if (! haveCommon || ! haveSound)
        return std::nullopt;

    const auto bytesPerFrame = scan.bytesPerFrame();
    // Taken only after the walk, because COMM may come after SSND. Sound bytes beyond this count
    // are left out below.
    scan.declaredFrames = frames;
    // A header that promises more frames than the sound chunk holds shows as a short file.
    scan.framesPresent = std::min (frames, presentBytes / bytesPerFrame);
    return scan;
}

void putLE16 (juce::MemoryOutputStream& out, uint32_t v) { out.writeShort ((short) (uint16_t) v); }
void putLE32 (juce::MemoryOutputStream& out, uint32_t v) { out.writeInt ((int) v); }
void putBE16 (juce::MemoryOutputStream& out, uint32_t v) { out.writeShortBigEndian ((short) (uint16_t) v); }
void putBE32 (juce::MemoryOutputStream& out, uint32_t v) { out.writeIntBigEndian ((int) v); }
} // namespace

// Both scanners read the first 12 bytes (id, size and form type) without checking, so shorter
// input must stop here. What does not start with FORM goes to scanWav, which refuses all but RIFF
// and RF64.
std::optional<ScannedAudio> scanAudioChunks (const void* data, size_t size) noexcept
{
    if (data == nullptr || size < 12)
        return std::nullopt;

    const auto* bytes = static_cast<const uint8_t*> (data);
    if (isId (bytes, "FORM"))
        return scanAiff (bytes, size);
    return scanWav (bytes, size);
}

// Expects a scan of these same bytes. Sizes are written from the frames present, so an image cut
// short comes out as a consistent, shorter one. The samples are copied as they are.
juce::MemoryBlock buildMinimalImage (const ScannedAudio& scan, const void* data)
{
    const auto sampleBytes = (uint32_t) (scan.framesPresent * scan.bytesPerFrame());
    // The pad byte counts in the outer size but not in the chunk's own. For 3 sample bytes the WAV
    // data chunk says 3 and the RIFF size is 4 + 24 + 8 + 3 + 1 = 40.
    const auto pad = sampleBytes & 1u;
    const auto* samples = static_cast<const uint8_t*> (data) + scan.dataOffset;

    // The larger header, AIFC's, takes 60 bytes, so 64 spare bytes cover it and the pad.
    juce::MemoryOutputStream out (sampleBytes + 64);

    if (scan.container == ScannedAudio::Container::wav)
    {
        const auto floatData = scan.encoding == ScannedAudio::Encoding::floatingPoint;
        out.write ("RIFF", 4);
        putLE32 (out, 4 + (8 + 16) + (8 + sampleBytes + pad));
        out.write ("WAVE", 4);
        out.write ("fmt ", 4);
        putLE32 (out, 16);
        // Extensible input comes out with the plain tag, which says enough for the accepted
        // depths.
        putLE16 (out, floatData ? 3 : 1);
        putLE16 (out, scan.numChannels);
        out.write (scan.rateBytes, 4);
        putLE32 (out, le32 (scan.rateBytes) * scan.bytesPerFrame());
        putLE16 (out, scan.bytesPerFrame());
        putLE16 (out, scan.bitsPerSample);
        out.write ("data", 4);
        putLE32 (out, sampleBytes);
    }
    else
    {
        // A plain AIFF also comes out as AIFC, since only that form can state float or
        // little-endian samples.
        const char* compression = scan.encoding == ScannedAudio::Encoding::floatingPoint ? "fl32"
                                : scan.littleEndian ? "sowt" : "NONE";
        out.write ("FORM", 4);
        putBE32 (out, 4 + (8 + 24) + (8 + 8 + sampleBytes + pad));
        out.write ("AIFC", 4);
        out.write ("COMM", 4);
        // 18 fixed bytes, 4 for the compression type and 2 for the empty name.
        putBE32 (out, 24);
        putBE16 (out, scan.numChannels);
        putBE32 (out, (uint32_t) scan.framesPresent);
        putBE16 (out, scan.bitsPerSample);
        out.write (scan.rateBytes, 10);
        out.write (compression, 4);
        out.writeByte (0); // empty compression name and its pad byte
        out.writeByte (0);
        out.write ("SSND", 4);
        // The 8 are the offset and block size fields that follow, both 0, so the samples start
        // right behind them.
        putBE32 (out, 8 + sampleBytes);
        putBE32 (out, 0);
        putBE32 (out, 0);
    }

    out.write (samples, sampleBytes);
    if (pad != 0)
        out.writeByte (0);

    return out.getMemoryBlock();
}
} // namespace tonvik::userir
