// Offline render: runs a WAV file through the processor with a preset file
// and/or parameter values, and writes the result as a 32-bit float WAV.
//
//   tonvik_render <in.wav> <out.wav> [--preset <file.zlm>] [--set <id>=<value>]... [--block <n>] [--tail <s>]
//
// Values given with --set are plain parameter values ("cab1Index=7", "outputGain=-3").
#include "common/ParameterAssignment.h"
#include "plugin/TonvikAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "tonvik_render: " << message << std::endl;
    return 1;
}

// Runs the two timer callbacks by hand. This program never runs a message loop, so timers would
// not fire by themselves during the render.
void service (TonvikAudioProcessor& processor)
{
    processor.rtAsync.timerCallback();
    processor.timerCallback();
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last, after the processor and the other JUCE objects
    // below.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));
    if (args.size() < 2)
        return fail ("usage: tonvik_render <in.wav> <out.wav> [--preset <file.zlm>] [--set <id>=<value>]... [--block <n>] [--tail <s>]");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto inFile = cwd.getChildFile (args[0]);
    const auto outFile = cwd.getChildFile (args[1]);
    int blockSize = 256;
    double tailSeconds = 0.0;

    TonvikAudioProcessor processor;
    // Options take effect in the order given, so a --set after --preset changes the loaded preset,
    // while one before it may be overwritten.
    for (int i = 2; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // An option that stands last without its value matches no branch below and is reported as
        // an unknown argument.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--preset" && hasValue)
        {
            if (! processor.presetManager->loadPresetFile (cwd.getChildFile (args[++i])))
                return fail ("could not load preset " + args[i]);
        }
        else if (arg == "--set" && hasValue)
        {
            if (const auto error = tonvik::applyParameterAssignment (processor, args[++i]); error.isNotEmpty())
                return fail (error);
        }
        else if (arg == "--block" && hasValue)
        {
            // Text that is not a number reads as 0, which the limit raises to a block of 1 frame.
            blockSize = juce::jlimit (1, 16384, args[++i].getIntValue());
        }
        else if (arg == "--tail" && hasValue)
        {
            tailSeconds = juce::jlimit (0.0, 30.0, args[++i].getDoubleValue());
        }
        else
        {
            return fail ("unknown argument " + arg);
        }
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inFile));
    if (reader == nullptr)
        return fail ("could not read " + inFile.getFullPathName());
    // The limit is 28,800,000 frames, ten minutes at 48 kHz. It also keeps the casts of the length
    // to int below in range.
    if (reader->numChannels < 1 || reader->numChannels > 2 || reader->lengthInSamples > (juce::int64) 48000 * 60 * 10)
        return fail ("input must be mono or stereo and at most ten minutes long");

    const auto sampleRate = reader->sampleRate;
    const auto inputChannels = (int) reader->numChannels;
    // The tail adds silent input frames after the file, so decays can ring out: 2 s at 48000 Hz
    // adds 96000.
    const auto length = (int) reader->lengthInSamples + (int) std::lround (tailSeconds * sampleRate);
    juce::AudioBuffer<float> audio (2, length);
    // A new AudioBuffer is not zeroed and read() fills only the file's own frames, so without this
    // the tail would start as garbage.
    audio.clear();
    // A mono file is copied to both channels. The buffer has two in either case, because the
    // output is stereo and processing is done in place.
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // The layout has to be in place before prepareToPlay, which may size things by channel count.
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    service (processor);

    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        // The view refers to the memory of audio, so each block replaces its input with its
        // output. The last one may be shorter: 1000 frames in blocks of 256 end with 232.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, length - start));
        processor.processBlock (view, midi);
        service (processor);
    }
    processor.releaseResources();

    // An output stream on an existing file starts at its end, so the old file has to go first.
    outFile.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (outFile.createOutputStream());
    if (stream == nullptr)
        return fail ("could not write " + outFile.getFullPathName());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 32, {}, 0));
    if (writer == nullptr)
        return fail ("could not write " + outFile.getFullPathName());
    // The writer owns the stream once it has been created. Releasing before the null check would
    // leak the stream on failure; not releasing would delete it twice.
    stream.release();
    if (! writer->writeFromAudioSampleBuffer (audio, 0, length))
        return fail ("could not write " + outFile.getFullPathName());

    std::cout << "rendered " << length << " frames at " << sampleRate << " Hz to " << outFile.getFullPathName() << std::endl;
    return 0;
}
