#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace tonvik::userir
{
/** What a bounds-checked walk over a WAV (RIFF or RF64) or AIFF/AIFC image found:
    one sample format that the framework's readers decode correctly, and where the
    samples lie. Nothing else of the file is kept. */
struct ScannedAudio
{
    enum class Container { wav, aiff };
    enum class Encoding { integer, floatingPoint };

    Container container = Container::wav;
    Encoding encoding = Encoding::integer;
    bool littleEndian = true;          // AIFF-C "sowt" stores little-endian integers
    uint32_t numChannels = 0;
    uint32_t bitsPerSample = 0;        // 8, 16, 24 or 32 (32 for floating point)
    uint8_t rateBytes[10] {};          // WAV: 4 bytes little-endian; AIFF: 80-bit extended
    uint64_t declaredFrames = 0;       // the frame count the header states
    uint64_t framesPresent = 0;        // whole frames actually in the bytes
    size_t dataOffset = 0;             // first sample byte in the image

    uint32_t bytesPerFrame() const noexcept { return numChannels * bitsPerSample / 8; }
};

/** Walks the chunk structure of `data` without trusting any stated size: every chunk
    must end inside the bytes (only the sample data may be cut short, which shows as
    framesPresent < declaredFrames). Rejects unknown containers, missing format or
    sample chunks and sample formats outside 8/16/24/32-bit integer and 32-bit float. */
std::optional<ScannedAudio> scanAudioChunks (const void* data, size_t size) noexcept;

/** A plain RIFF/WAVE or FORM/AIFC image holding only the format and the present
    sample frames of a scanned file, for the framework's reader to decode. */
juce::MemoryBlock buildMinimalImage (const ScannedAudio& scan, const void* data);
} // namespace tonvik::userir
