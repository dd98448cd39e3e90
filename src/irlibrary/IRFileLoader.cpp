/*
 * Turns a WAV or AIFF file into a one-channel impulse response. loadIRFile checks the path, reads
 * the bytes within the size limit and hands them to decodeIRImage, which scans the chunks, decodes
 * a rebuilt image and mixes it down. The first failed check ends the load with its code. bytesUsed
 * grows only after the last check, so a caller can carry one running total through several loads.
 */
#include "irlibrary/IRFileLoader.h"

#include "irlibrary/AudioChunkScan.h"
#include "irlibrary/BoundedFileRead.h"
#include "irlibrary/UserCabsState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace tonvik::userir
{
namespace
{
std::unique_ptr<juce::AudioFormatReader> createReader (const ScannedAudio& scan, const juce::MemoryBlock& image)
{
    // The stream refers to the image's bytes without copying them, so the image must outlive the
    // reader.
    auto stream = std::make_unique<juce::MemoryInputStream> (image, false);
    std::unique_ptr<juce::AudioFormat> format;
    if (scan.container == ScannedAudio::Container::wav)
        format = std::make_unique<juce::WavAudioFormat>();
    else
        format = std::make_unique<juce::AiffAudioFormat>();

    // The false argument leaves the stream alive when no reader can be made; the unique_ptr then
    // still deletes it.
    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.get(), false));
    if (reader != nullptr)
        stream.release(); // the reader owns it now
    return reader;
}
} // namespace

IRLoadError decodeIRImage (const void* data, size_t size, CabCore::UserIRBank::IR& out, uint64_t& bytesUsed)
{
    // The framework's readers trust chunk sizes; they only ever see a rebuilt image
    // of what this walk has checked.
    const auto scan = scanAudioChunks (data, size);
    if (! scan)
        return irUnreadable;

    const auto image = buildMinimalImage (*scan, data);
    const auto reader = createReader (*scan, image);
    if (reader == nullptr)
        return irUnreadable;

    const auto rate = reader->sampleRate;
    if (! std::isfinite (rate) || rate < 1000.0 || rate > 384000.0)
        return irUnreadable;
    if (reader->numChannels != 1 && reader->numChannels != 2)
        return irUnreadable;

    const auto length = scan->declaredFrames;
    if (length < 1)
        return irUnreadable;
    // At 48000 Hz the limit is 144000 frames. Testing the stated count here turns long files away
    // before the float buffers are allocated.
    if (length > (uint64_t) (rate * 3.0))
        return irLongerThan3Seconds;

    // One mono float sample takes 4 bytes, so 144000 frames cost 576000. Comparing with the
    // remaining budget, once bytesUsed is known not to exceed it, keeps the unsigned subtraction
    // from wrapping.
    const auto cost = 4 * length;
    if (bytesUsed > cabMemoryBudgetBytes || cost > cabMemoryBudgetBytes - bytesUsed)
        return irNoRoomInCab;

    // A header that promises more frames than the file holds is a damaged file, not
    // a sound with a silent tail.
    if (scan->framesPresent != length)
        return irUnreadable;

    const auto numChannels = (int) reader->numChannels;
    const auto numSamples = (int) length;
    juce::AudioBuffer<float> temp (numChannels, numSamples);
    if (! reader->read (&temp, 0, numSamples, 0, true, numChannels > 1))
        return irUnreadable;

    out.buffer.setSize (1, numSamples);
    const auto* left = temp.getReadPointer (0);
    // For mono both pointers name channel 0, so the two halves add up to the stored sample.
    const auto* right = temp.getReadPointer (numChannels > 1 ? 1 : 0);
    auto* dest = out.buffer.getWritePointer (0);
    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // A single NaN or infinity rejects the file. The output buffer may be partly filled by
        // then, so its contents count only with irLoaded.
        if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
            return irUnreadable;
        const auto mixed = 0.5f * left[i] + 0.5f * right[i];
        if (! std::isfinite (mixed))
            return irUnreadable;
        dest[i] = mixed;
        peak = std::max (peak, std::abs (mixed));
    }

    if (peak < 1.0e-9f)
        return irSilent;

    out.sampleRate = rate;
    bytesUsed += cost;
    return irLoaded;
}

IRLoadError loadIRFile (const juce::String& path, CabCore::UserIRBank::IR& out, uint64_t& bytesUsed)
{
    // A saved session keeps at most this many characters per path; anything longer
    // would make the whole saved state unreadable.
    if (path.length() > maxPathLength)
        return irPathTooLong;

    // This test needs only the text of the path and comes first: a relative "a.txt" gives
    // irNotWavOrAiff, a relative "a.wav" irUnreadable.
    if (! juce::File::createFileWithoutCheckingPath (path).hasFileExtension (irFileExtensions))
        return irNotWavOrAiff;

    if (! path.startsWithChar ('/') && ! path.startsWithChar ('~'))
        return irUnreadable;

    const juce::File file (path);
    juce::MemoryBlock bytes;
    switch (readRegularFile (file, maxIRFileBytes, bytes))
    {
        case FileReadStatus::ok:         break;
        case FileReadStatus::tooLarge:   return irLargerThan4MB;
        case FileReadStatus::cannotOpen:
        case FileReadStatus::readError:  return irUnreadable;
    }

    const auto result = decodeIRImage (bytes.getData(), bytes.getSize(), out, bytesUsed);
    if (result != irLoaded)
        return result;

    out.name = file.getFileNameWithoutExtension();
    out.path = path;
    return irLoaded;
}
} // namespace tonvik::userir
