/*
 * Runs the command-line render tool as a child process and checks its exit code, messages and
 * audio. Each test writes a mono noise file with writeWav, then render starts the tool on it and
 * loads the result into memory, so the next run can reuse the same output path. The fixture gives
 * each test its own temporary folder. The tool must already be built in the build folder.
 */
#include "support/BuildPaths.h"
#include "support/Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::File renderTool()
{
    return tonvik::test::buildFolder().getChildFile ("tools/render/tonvik_render");
}

void writeWav (const juce::File& file, const std::vector<float>& samples, double rate)
{
    // An output stream on an existing file appends to it, so the old file has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream once it has been created. Releasing only after the check lets the
    // unique_ptr still delete the stream if creation fails.
    stream.release();
    const float* channels[] = { samples.data() };
    ASSERT_TRUE (writer->writeFromFloatArrays (channels, 1, (int) samples.size()));
}

struct Rendered
{
    // Stays -1 when the process cannot be started, so that is not mistaken for success.
    int exitCode = -1;
    juce::String output;
    juce::AudioBuffer<float> audio;
};

Rendered render (const juce::StringArray& extraArgs, const juce::File& in, const juce::File& out)
{
    Rendered result;
    juce::StringArray args { renderTool().getFullPathName(), in.getFullPathName(), out.getFullPathName() };
    args.addArray (extraArgs);
    juce::ChildProcess process;
    if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    // Reading comes before waiting: it drains the pipe until the tool closes it, whereas a tool
    // with much to print could block on a full pipe. The 60 seconds therefore only limit the wait
    // after the output has ended.
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    result.exitCode = (int) process.getExitCode();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Without a readable output file there is no reader, and the buffer stays at zero channels.
    if (std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (out) })
    {
        result.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&result.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    }
    return result;
}

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    // A buffer without channels passes, so callers check the channel count separately.
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        if (! tonvik::test::allFinite (audio.getReadPointer (ch), audio.getNumSamples()))
            return false;
    return true;
}

/** A folder of its own for the input and output files. */
class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // createTempFile only picks an unused name; SetUp creates the folder. It is declared before
    // `in` and `out` because their initialisers use it.
    const juce::File folder = juce::File::createTempFile ("render");
    const juce::File in = folder.getChildFile ("in.wav");
    const juce::File out = folder.getChildFile ("out.wav");
};
} // namespace

TEST_F (RenderTool, EveryFactoryPresetRendersFiniteAudibleOutput)
{
    // 24000 samples at 48 kHz are half a second. The input is mono, while the tool must write two
    // channels of the same length.
    writeWav (in, tonvik::test::makeWhiteNoise (24000, 0.1, 3), 48000.0);

    const auto presets = tonvik::test::sourceFolder().getChildFile ("assets/presets")
                             .findChildFiles (juce::File::findFiles, false, "*.zlm");
    // A wrong or empty folder would otherwise let the loop pass without rendering anything. The
    // number has to change whenever a preset is added or removed.
    ASSERT_EQ (presets.size(), 31);
    for (const auto& preset : presets)
    {
        const auto result = render ({ "--preset", preset.getFullPathName() }, in, out);
        EXPECT_EQ (result.exitCode, 0) << preset.getFileName();
        // Stops the test here if channels are missing, because the level below is read from
        // channel 0.
        ASSERT_EQ (result.audio.getNumChannels(), 2) << preset.getFileName();
        EXPECT_EQ (result.audio.getNumSamples(), 24000) << preset.getFileName();
        EXPECT_TRUE (allFinite (result.audio)) << preset.getFileName();
        // An RMS of 0.001 is -60 dB relative to full scale.
        EXPECT_GT (result.audio.getRMSLevel (0, 0, result.audio.getNumSamples()), 1.0e-3) << preset.getFileName();
    }
}

TEST_F (RenderTool, ParameterValuesApplyAndBadArgumentsFail)
{
    writeWav (in, tonvik::test::makeWhiteNoise (24000, 0.05, 4), 48000.0);

    const auto loud = render ({ "--set", "clipMode=0", "--set", "outputGain=0" }, in, out);
    const auto quiet = render ({ "--set", "clipMode=0", "--set", "outputGain=-12" }, in, out);
    ASSERT_EQ (loud.exitCode, 0);
    ASSERT_EQ (quiet.exitCode, 0);
    // Skips the first 0.2 s, where the output may still be settling, and measures the remaining
    // 0.3 s: 9600 + 14400 = 24000 samples.
    const auto from = 9600, n = 14400;
    // Both runs share input and settings except for the gain, so the level ratio shows the gain
    // alone: about 0.251 for -12 dB.
    const auto dB = juce::Decibels::gainToDecibels (quiet.audio.getRMSLevel (0, from, n) / loud.audio.getRMSLevel (0, from, n));
    EXPECT_NEAR (dB, -12.0, 0.05);

    EXPECT_NE (render ({ "--set", "noSuchParameter=1" }, in, out).exitCode, 0);
    EXPECT_NE (render ({ "--preset", folder.getChildFile ("missing.zlm").getFullPathName() }, in, out).exitCode, 0);
    EXPECT_NE (render ({}, folder.getChildFile ("missing.wav"), out).exitCode, 0);
}

TEST_F (RenderTool, AValueTheParameterCannotTakeIsRefusedWithAMessage)
{
    writeWav (in, tonvik::test::makeWhiteNoise (4800, 0.05, 5), 48000.0);

    struct Case
    {
        const char* assignment;
        const char* message;
    };
    // Each message needs to be only a part of the output. The cases cover values beyond either end
    // of a range, text that is no number, an empty value, a missing equals sign and an unknown
    // name.
    const Case cases[] = {
        { "outputGain=99", "outputGain=99 is outside the parameter's range, -24 to 24" },
        { "outputGain=-24.5", "outside the parameter's range" },
        { "cab1Index=26", "outside the parameter's range, 1 to 25" },
        { "cab1Index=0", "outside the parameter's range" },
        { "outputGain=loud", "\"loud\" is not a number" },
        { "outputGain=", "no value for outputGain" },
        { "outputGain", "no value in outputGain" },
        { "noSuchParameter=1", "unknown parameter \"noSuchParameter\"" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.assignment);
        // Removed before each run, so a file found afterwards can only come from the refused run.
        out.deleteFile();
        const auto result = render ({ "--set", c.assignment }, in, out);
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_FALSE (out.exists());
    }

    // The ends of a range are values like any other.
    for (const auto* assignment : { "outputGain=24", "outputGain=-24", "cab1Index=25", "cab1Index=1" })
        EXPECT_EQ (render ({ "--set", assignment }, in, out).exitCode, 0) << assignment;
}
