/*
 * Runs the snapshot tool as a separate process and judges it by exit code, printed text and the
 * picture it writes. The good cases check the picture size for several dialogs and scales, then
 * two pixels of one dialog against a plain picture. The bad cases check that a wrong argument ends
 * with code 1 and a message naming the problem. The pictures go to a folder in the home directory,
 * which the first test creates.
 */
#include "support/BuildPaths.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct Run
{
    // Stays at -1 when the process cannot be started, which matches neither the 0 nor the 1 that
    // the tests expect.
    int exitCode = -1;
    juce::String output;
};

Run runSnapshot (juce::StringArray args)
{
    args.insert (0, tonvik::test::buildFolder().getChildFile ("tools/snapshot/tonvik_snapshot").getFullPathName());
    juce::ChildProcess process;
    Run run;
    if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    // Read before waiting: a child that fills the output pipe would block until someone reads it,
    // and the wait would then run to its 60 seconds.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

// Inside this process's own temporary HOME: test processes running side by side
// must not write or delete each other's pictures.
juce::File scratch (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("snapshot-test").getChildFile (name);
}
} // namespace

TEST (SnapshotTool, WritesTheEditorWithADialogAtTheChosenScale)
{
    // An empty name gives the folder itself.
    scratch ({}).createDirectory();
    struct Case
    {
        juce::StringArray extra;
        int width, height;
    };
    // Sizes follow from 992 x 640 at 100 %: at 75 % that is 744 x 480, at 200 % 1984 x 1280.
    const Case cases[] = {
        { { "--show", "confirm" }, 992, 640 },
        { { "--show", "scale-menu", "--show", "state-menu", "--wait", "300" }, 992, 640 },
        { { "--show", "list-callout", "--set-factory-failed", "--scale", "75" }, 744, 480 },
        { { "--show", "preset-name", "--scale", "75", "--wait", "400" }, 744, 480 },
        { { "--scale", "200", "--set", "outputGain=-3", "--preset", "Factory/Bedroom Hero" }, 1984, 1280 },
    };
    // The wrapper shows 200 % only where it fits (2016 x 1352 with the margins).
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const bool bigScreen = screen.getWidth() >= 2016 && screen.getHeight() >= 1352;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.extra.joinIntoString (" ").toStdString());
        const auto file = scratch ("shot.png");
        // Removes the picture of the case before, so a run that writes nothing cannot pass with an
        // old one.
        file.deleteFile();
        juce::StringArray args { file.getFullPathName() };
        args.addArray (c.extra);
        const auto run = runSnapshot (args);
        // Only the 200 % case is wider than 1280. On a small screen it must be refused with a
        // message, and there is no picture to check.
        if (c.width > 1280 && ! bigScreen)
        {
            EXPECT_NE (run.exitCode, 0);
            EXPECT_TRUE (run.output.contains ("does not fit")) << run.output;
            continue;
        }
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
    }

    // The confirm dialog at 100 %: dimmed surface (black at 140/255 over it), and its first
    // button where the layout puts it.
    const auto plainFile = scratch ("plain.png");
    // The same corner pixel without a dialog gives the colour to compare with, so the test holds
    // no fixed background colour.
    ASSERT_EQ (runSnapshot ({ plainFile.getFullPathName() }).exitCode, 0);
    const auto plain = juce::ImageFileFormat::loadFrom (plainFile).getPixelAt (5, 5);
    const auto file = scratch ("confirm.png");
    ASSERT_EQ (runSnapshot ({ file.getFullPathName(), "--show", "confirm" }).exitCode, 0);
    const auto image = juce::ImageFileFormat::loadFrom (file);
    const auto backdrop = image.getPixelAt (5, 5);
    // Black at 140/255 leaves 115/255 of what is below: a red of 100 becomes 45. The tolerance of
    // 1 allows for rounding.
    EXPECT_NEAR (backdrop.getRed(), plain.getRed() * 115 / 255, 1);
    const auto button = image.getPixelAt (362, 360);
    EXPECT_NEAR (button.getRed(), 0x2d, 3);
}

TEST (SnapshotTool, RefusesUnknownNamesClearly)
{
    struct Case
    {
        juce::StringArray args;
        const char* message;
    };
    const Case cases[] = {
        { { scratch ("x.png").getFullPathName(), "--show", "no-such-thing" }, "unknown show item \"no-such-thing\"" },
        { { scratch ("x.png").getFullPathName(), "--scale", "120" }, "scale must be 75, 100, 150 or 200" },
        { { scratch ("x.png").getFullPathName(), "--set", "noSuchParameter=1" }, "unknown parameter" },
        { { scratch ("x.png").getFullPathName(), "--preset", "Factory/No Such Preset" }, "no preset named" },
        { { scratch ("x.png").getFullPathName(), "--wait" }, "missing value" },
        { {}, "usage" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        const auto run = runSnapshot (c.args);
        // Exactly 1, not merely non-zero, so a tool that did not start (-1) fails the test.
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
    }
    // The error lists what can be shown.
    const auto run = runSnapshot ({ scratch ("x.png").getFullPathName(), "--show", "nope" });
    for (auto* name : { "confirm", "message-long", "preset-name" })
        EXPECT_TRUE (run.output.contains (name));
}
