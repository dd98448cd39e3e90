// The bare framework readers on arbitrary bytes, read the way a naive loader would.
#include <juce_audio_formats/juce_audio_formats.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::AudioFormatManager formats;
    // The manager takes ownership of both formats.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);

    // The final false makes the stream read the input in place without a copy, so the reader must
    // not outlive this call.
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));
    // A header can claim any length; these bounds keep the buffer at 2 x 65536 floats, 512 KiB, at
    // most.
    if (reader == nullptr || reader->numChannels < 1 || reader->numChannels > 2
        || reader->lengthInSamples < 1 || reader->lengthInSamples > 65536)
        return 0;

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return 0;
}
