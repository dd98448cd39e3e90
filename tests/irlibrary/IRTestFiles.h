/*
 * Builds complete WAV, AIFF, AIFF-C and RF64 images in memory from a sample function, so that
 * tests need no audio files of their own. writeWith renders the function through a JUCE writer for
 * makeWav and makeAiff, while makeAifc lays out its chunks by hand and takes only the encoded rate
 * from makeAiff. asRF64 and withExtensibleFormat take a finished RIFF image, find its parts with
 * findChunk and put a different header around the same samples. ScratchFolder puts such images, or
 * plain bytes, on disk for as long as the object lives.
 */
#pragma once

// Small audio fixtures made in memory with the framework's writers, and a scratch
// folder for them.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <functional>

namespace juce
{
// GoogleTest finds this by argument-dependent lookup, so it has to sit in namespace juce; failed
// comparisons then print the strings.
inline void PrintTo (const StringArray& array, std::ostream* os) { *os << "{ " << array.joinIntoString (" | ") << " }"; }
} // namespace juce

namespace tonvik::test
{
using SampleFn = std::function<float (int channel, int index)>;

/** A decaying tone: never silent, different per channel. */
inline float decayingTone (int channel, int index)
{
    // Counting from index + 1 keeps the first sample off sin (0): channel 0 starts at 0.5 * sin
    // (0.05), about 0.025. The amplitude stays within 0.5, so integer formats never clip it.
    return 0.5f * std::exp (-0.001f * (float) index) * std::sin (0.05f * (float) (index + 1) * (float) (channel + 1));
}

inline juce::MemoryBlock writeWith (juce::AudioFormat& format, double rate, int channels, int frames, int bits,
                                    const SampleFn& fn = decayingTone, const juce::StringPairArray& metadata = {})
{
    juce::MemoryBlock block;
    juce::AudioBuffer<float> buffer (channels, frames);
    // Calls fn channel by channel, while makeAifc calls it frame by frame, so fn should depend on
    // its arguments alone.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, fn (c, i));

    {
        // The inner scope ends the writer before block is returned: its destructor completes the
        // header, and the stream it owns then trims block to the bytes written.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (block, false), rate, (unsigned int) channels,
                                    bits, metadata, 0));
        // A rate, channel count or bit depth the format refuses gives an empty block, which
        // findChunk can't take.
        if (writer == nullptr)
            return {};
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
    return block;
}

inline juce::MemoryBlock makeWav (double rate, int channels, int frames, int bits = 16,
                                  const SampleFn& fn = decayingTone, const juce::StringPairArray& metadata = {})
{
    juce::WavAudioFormat wav;
    return writeWith (wav, rate, channels, frames, bits, fn, metadata);
}

inline juce::MemoryBlock makeAiff (double rate, int channels, int frames, int bits = 16,
                                   const SampleFn& fn = decayingTone, const juce::StringPairArray& metadata = {})
{
    juce::AiffAudioFormat aiff;
    return writeWith (aiff, rate, channels, frames, bits, fn, metadata);
}

// These patch a container's size field at offset 4 once the total is known: big-endian for FORM,
// little-endian for RIFF. The caller guarantees four writable bytes at p.
inline void putBE32 (uint8_t* p, uint32_t v) { p[0] = (uint8_t) (v >> 24); p[1] = (uint8_t) (v >> 16); p[2] = (uint8_t) (v >> 8); p[3] = (uint8_t) v; }
inline void putLE32 (uint8_t* p, uint32_t v) { p[0] = (uint8_t) v; p[1] = (uint8_t) (v >> 8); p[2] = (uint8_t) (v >> 16); p[3] = (uint8_t) (v >> 24); }

/** Byte offset of the first chunk `id` (header start), or -1. Walks RIFF and FORM alike. */
inline int findChunk (const juce::MemoryBlock& block, const char* id)
{
    const auto* b = static_cast<const uint8_t*> (block.getData());
    // FORM files store chunk sizes big-endian, RIFF and RF64 files little-endian. The block must
    // hold at least these four bytes.
    const bool bigEndian = std::memcmp (b, "FORM", 4) == 0;
    // Twelve bytes of container id, size and form type come before the first chunk. Asking for 8
    // more keeps the id and size reads inside the block.
    for (size_t pos = 12; pos + 8 <= block.getSize();)
    {
        if (std::memcmp (b + pos, id, 4) == 0)
            return (int) pos;
        const uint32_t size = bigEndian ? ((uint32_t) b[pos + 4] << 24 | (uint32_t) b[pos + 5] << 16 | (uint32_t) b[pos + 6] << 8 | b[pos + 7])
                                        : ((uint32_t) b[pos + 7] << 24 | (uint32_t) b[pos + 6] << 16 | (uint32_t) b[pos + 5] << 8 | b[pos + 4]);
        // Chunks start at even offsets and the pad byte is not part of the size: a chunk of size 5
        // takes 8 + 5 + 1 = 14 bytes.
        pos += 8 + (size_t) size + (size & 1u);
    }
    return -1;
}

/** An AIFF-C image with the given compression: "NONE" (big-endian), "sowt"
    (little-endian) integers or "fl32" floats, and an FVER chunk. */
inline juce::MemoryBlock makeAifc (const char* compression, double rate, int channels, int frames, int bits,
                                   const SampleFn& fn = decayingTone)
{
    const auto floatData = std::strcmp (compression, "fl32") == 0;
    const auto littleEndian = std::strcmp (compression, "sowt") == 0;
    // bits has to be a multiple of 8 up to 32, and exactly 32 for "fl32", because a sample passes
    // through a four-byte buffer.
    const int bytesPerSample = bits / 8;
    const uint32_t dataBytes = (uint32_t) (frames * channels * bytesPerSample);

    // Borrow the 80-bit rate from the framework's AIFF writer.
    const auto plain = makeAiff (rate, 1, 1, 16);
    const auto comm = findChunk (plain, "COMM");
    // The first 8 skips the chunk header, the second the channel count (2), frame count (4) and
    // bit depth (2), which leaves the pointer on the 10-byte rate. It points into plain, so plain
    // must stay alive until the rate is written.
    const auto* rateBytes = static_cast<const uint8_t*> (plain.getData()) + comm + 8 + 8;

    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    // Placeholder; the real size is patched in at the end.
    out.writeIntBigEndian (0);
    out.write ("AIFC", 4);
    out.write ("FVER", 4);
    out.writeIntBigEndian (4);
    out.writeIntBigEndian ((int) 0xa2805140);
    out.write ("COMM", 4);
    // 2 channels + 4 frames + 2 bits + 10 rate + 4 compression + 2 for an empty compression name
    // (length byte and pad) = 24.
    out.writeIntBigEndian (24);
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian (frames);
    out.writeShortBigEndian ((short) bits);
    out.write (rateBytes, 10);
    out.write (compression, 4);
    out.writeByte (0);
    out.writeByte (0);
    out.write ("SSND", 4);
    // The size also counts the two zero fields after it, offset and block size. Two channels of
    // three 16-bit frames give 12 data bytes and a size of 20.
    out.writeIntBigEndian ((int) (8 + dataBytes));
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);

    for (int i = 0; i < frames; ++i)
    {
        for (int c = 0; c < channels; ++c)
        {
            const auto v = fn (c, i);
            uint8_t bytes[4] {};
            uint32_t raw = 0;
            // Floats keep their exact bits and are not clamped. Integers are clamped to full scale
            // and rounded: 0.5 at 16 bits is 16383.5, which becomes 16384 or 0x4000, stored as 40
            // 00, or as 00 40 for "sowt".
            if (floatData)
                std::memcpy (&raw, &v, 4);
            else
                raw = (uint32_t) (int32_t) std::lround (juce::jlimit (-1.0, 1.0, (double) v) * (double) ((1u << (bits - 1)) - 1));
            for (int k = 0; k < bytesPerSample; ++k)
            {
                // A big-endian 24-bit sample uses the shifts 16, 8, 0; little-endian runs the
                // other way.
                const auto shift = littleEndian ? 8 * k : 8 * (bytesPerSample - 1 - k);
                bytes[k] = (uint8_t) (raw >> shift);
            }
            out.write (bytes, (size_t) bytesPerSample);
        }
    }
    // The pad byte counts towards the FORM size but not the SSND size.
    if ((dataBytes & 1u) != 0)
        out.writeByte (0);

    auto block = out.getMemoryBlock();
    putBE32 (static_cast<uint8_t*> (block.getData()) + 4, (uint32_t) block.getSize() - 8);
    return block;
}

/** The framework never writes RF64 for small files: turn a RIFF image into one. */
inline juce::MemoryBlock asRF64 (const juce::MemoryBlock& wav)
{
    const auto* src = static_cast<const uint8_t*> (wav.getData());
    const auto fmt = findChunk (wav, "fmt ");
    const auto data = findChunk (wav, "data");
    // Two bytes of the fmt size and three of the data size are read, which is enough for fixtures
    // under 16 MiB. Both chunks must be present.
    const uint32_t fmtSize = (uint32_t) src[fmt + 4] | (uint32_t) src[fmt + 5] << 8;
    const uint32_t dataSize = (uint32_t) src[data + 4] | (uint32_t) src[data + 5] << 8 | (uint32_t) src[data + 6] << 16;

    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    // All ones in a 32-bit size field sends the reader to the ds64 chunk, here and in the data
    // header below.
    out.writeInt (-1);
    out.write ("WAVE", 4);
    out.write ("ds64", 4);
    // Three 64-bit fields and a 32-bit table count make 28 bytes. Of these only the data size
    // carries a real value.
    out.writeInt (28);
    out.writeInt64 (0);
    out.writeInt64 (dataSize);
    out.writeInt64 (0);
    out.writeInt (0);
    // Only fmt and data are carried over; other chunks of the source are dropped.
    out.write (src + fmt, 8 + fmtSize);
    out.write ("data", 4);
    out.writeInt (-1);
    out.write (src + data + 8, dataSize);
    return out.getMemoryBlock();
}

inline uint16_t formatTagOf (const juce::MemoryBlock& wav)
{
    const auto* b = static_cast<const uint8_t*> (wav.getData()) + findChunk (wav, "fmt ") + 8;
    return (uint16_t) (b[0] | b[1] << 8);
}

/** Rewrites a plain PCM or float header as WAVE_FORMAT_EXTENSIBLE with the matching sub-format. */
inline juce::MemoryBlock withExtensibleFormat (const juce::MemoryBlock& wav)
{
    const auto* src = static_cast<const uint8_t*> (wav.getData());
    const auto fmt = findChunk (wav, "fmt ");
    const auto data = findChunk (wav, "data");
    const auto dataSize = (size_t) (src[data + 4] | src[data + 5] << 8 | src[data + 6] << 16);
    const uint8_t guidTail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (0);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    // 2 tag + 14 copied fields + 2 extension size + 22 extension = 40.
    out.writeInt (40);
    out.writeShort ((short) 0xfffe);
    // Skips the 8-byte chunk header and the old tag, then copies everything from the channel count
    // to the bit depth.
    out.write (src + fmt + 10, 14);
    out.writeShort (22);
    out.writeShort ((short) (src[fmt + 22] | src[fmt + 23] << 8));
    out.writeInt (0);
    // The old tag, 1 for PCM or 3 for float, becomes the first four bytes of the sub-format GUID
    // and guidTail supplies the other twelve.
    out.writeInt (src[fmt + 8]);
    out.write (guidTail, sizeof (guidTail));
    out.write (src + data, 8 + dataSize + (dataSize & 1));
    auto block = out.getMemoryBlock();
    putLE32 (static_cast<uint8_t*> (block.getData()) + 4, (uint32_t) block.getSize() - 8);
    return block;
}

inline juce::StringPairArray richMetadata()
{
    juce::StringPairArray meta;
    meta.addArray (juce::WavAudioFormat::createBWAVMetadata ("an impulse", "tonvik tests", "ref",
                                                             juce::Time (2024, 1, 1, 0, 0), 0, "coding"));
    // The writer reads as many indexed entries as the Num values announce, so a second loop or cue
    // needs its count raised too. The label belongs to the cue with the same identifier.
    meta.set ("NumSampleLoops", "1");
    meta.set ("Loop0Start", "10");
    meta.set ("Loop0End", "20");
    meta.set ("NumCuePoints", "1");
    meta.set ("Cue0Identifier", "1");
    meta.set ("Cue0Offset", "5");
    meta.set ("NumCueLabels", "1");
    meta.set ("CueLabel0Identifier", "1");
    meta.set ("CueLabel0Text", "start");
    meta.set ("INAM", "impulse");
    meta.set ("MidiUnityNote", "60");
    return meta;
}

/** A fresh folder, removed with everything in it. It lies in the test process's own home folder:
    in the shared temp folder two processes could pick the same name. */
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                      .getNonexistentChildFile ("tonvik-irtest", "", false))
    {
        // Creating the folder at once reserves its name: a second ScratchFolder in the same test
        // finds it taken and gets another.
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    // The path may contain subfolders, which are created as needed; an existing file is
    // overwritten.
    juce::File write (const juce::String& relativePath, const juce::MemoryBlock& bytes) const
    {
        const auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    juce::File folder;
};
} // namespace tonvik::test
