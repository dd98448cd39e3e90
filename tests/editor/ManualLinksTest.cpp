/*
 * Follows a click on the side panel's MANUAL or WEBSITE button to the link it opens and the dialog
 * that reports a failure. The editor's openLink hook is where the tests step in: either a recorder
 * notes the URL and answers at once, or the URL goes on to the editor's browserLaunch, which runs
 * a scripted xdg-open found through a replaced PATH. The answer returns through onResult, and a
 * failed one must open a dialog. PATH belongs to the whole process, so a fake opener has to
 * outlive the launch that uses it. The last two tests check the command line and the website
 * target without an editor.
 */
#include "EditorTestSupport.h"
#include "editor/ManualLinks.h"
#include "resources/EmbeddedResources.h"

#include <cstdlib>
#include <optional>

namespace
{
using tonvik::test::EditorFixture;

class ManualLinks : public EditorFixture
{
protected:
    /** Clicks a side-panel button with the browser replaced by a recorder. */
    juce::Array<juce::URL> click (TonvikAudioProcessorEditor& e, juce::Button& button, bool browserStarts = true)
    {
        juce::Array<juce::URL> opened;
        // The hook stays in the editor after this returns but writes to this call's own array, so
        // each further click needs a hook of its own, as another call here installs.
        e.openLink = [&opened, browserStarts] (const juce::URL& url, std::function<void (bool)> onResult)
        {
            opened.add (url);
            onResult (browserStarts);
        };
        // Calls the handler directly instead of sending a mouse event, so the URL is already
        // recorded when the array is returned.
        e.buttonClicked (&button);
        return opened;
    }

    /** A folder holding only an `xdg-open` that runs the given shell lines, made the whole
        search path while it lives; the shell itself is found by its full path. */
    struct FakeOpener
    {
        // While this lives PATH holds nothing but this folder, so the body can use only shell
        // built-ins such as echo and exit. A body that needs sleep or touch sets a PATH of its own
        // first.
        explicit FakeOpener (const juce::String& body)
        {
            folder.createDirectory();
            const auto script = folder.getChildFile ("xdg-open");
            // No byte order mark and plain line feeds: the system looks for `#!` in the first two
            // bytes, and a carriage return would count as part of the interpreter's name.
            script.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
            script.setExecutePermission (true);
            // Saved before it is replaced. Two openers in one scope nest: the second saves the
            // first one's folder and, destroyed first, puts it back.
            savedPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
            setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~FakeOpener()
        {
            setenv ("PATH", savedPath.toRawUTF8(), 1);
            folder.deleteRecursively();
        }

        // This only picks an unused name; the constructor makes the directory.
        juce::File folder = juce::File::createTempFile ("fake-opener");
        juce::String savedPath;
    };

    /** Clicks MANUAL with the real browser launch and waits for its result. */
    std::optional<bool> clickAndWaitForOpener (TonvikAudioProcessorEditor& e)
    {
        // Stays empty until the opener answers, so the caller can tell a timeout (no value) from
        // an opener that failed (false).
        std::optional<bool> result;
        e.openLink = [&e, &result] (const juce::URL& url, std::function<void (bool)> onResult)
        {
            e.browserLaunch.open (url, [&result, onResult] (bool opened)
            {
                result = opened;
                onResult (opened);
            });
        };
        e.buttonClicked (&e.manualButton);
        tonvik::test::pumpMessagesUntil ([&result] { return result.has_value(); }, 20000);
        return result;
    }

    static juce::String embeddedManual()
    {
        // A missing resource gives an empty string, so the topic checks fail by name instead of
        // reading through a null pointer.
        int size = 0;
        const auto* data = findEmbeddedResource ("TonvikManual_html", size);
        return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
    }
};
} // namespace

TEST_F (ManualLinks, ManualOpensTheManualThatShipsWithThePlugin)
{
    const auto manualText = embeddedManual();
    for (const auto* topic : { "Keyboard shortcuts", "Presets", "user IRs", "Where files live", "tonvikCab/Presets",
                               "SHORTCUT", "UNMUD", "ALIGN", "RANDO", "push", "size", "out" })
        EXPECT_TRUE (manualText.contains (topic)) << topic;

    auto& e = open();
    const auto manual = tonvik::editor::manualFileLocation();
    manual.getParentDirectory().createDirectory();
    // Stale text on disk: the comparison with the embedded manual further down holds only if the
    // click writes the file again.
    manual.replaceWithText ("an older manual");

    const auto opened = click (e, e.manualButton);
    ASSERT_EQ (opened.size(), 1);
    EXPECT_TRUE (opened[0].isLocalFile());
    EXPECT_EQ (opened[0].getLocalFile(), manual);
    EXPECT_EQ (manual.loadFileAsString(), manualText) << "written again over the older one";
    EXPECT_FALSE (e.isDialogOpen());

    // With no address set at build time, WEBSITE opens the manual as well.
    const auto website = click (e, e.websiteButton);
    ASSERT_EQ (website.size(), 1);
    // Compared as text: the framework's URL comparison passes a null pointer to memcmp for empty post data.
    EXPECT_EQ (website[0].toString (true), tonvik::editor::websiteTarget (tonvik::editor::builtInWebsiteAddress(), manual).toString (true));
    // Holds only for a build without an address; with one, the text comparison above is the whole
    // check.
    if (tonvik::editor::builtInWebsiteAddress().isEmpty())
        EXPECT_EQ (website[0].getLocalFile(), manual);
}

TEST_F (ManualLinks, AFailureIsReportedInADialog)
{
    auto& e = open();
    // The link is still handed over, hence one URL; it is the recorder's answer of false that has
    // to bring up the dialog.
    EXPECT_EQ (click (e, e.manualButton, false).size(), 1);
    EXPECT_TRUE (e.isDialogOpen()) << "no browser started";
    close();

    // A folder with a file in it where the manual goes: it cannot be written, and nothing is opened.
    auto& again = open();
    // The first editor was closed above, so its dialog cannot pass for the report of this second
    // failure.
    const auto manual = tonvik::editor::manualFileLocation();
    // Removes a manual left as a plain file, which would keep a directory of the same name from
    // being made.
    manual.deleteRecursively();
    ASSERT_TRUE (manual.createDirectory().wasOk());
    ASSERT_TRUE (manual.getChildFile ("inside").replaceWithText ("x"));
    EXPECT_TRUE (click (again, again.manualButton).isEmpty());
    EXPECT_TRUE (again.isDialogOpen());
    // Left behind, the folder would block later writes of the manual to this path.
    manual.deleteRecursively();
}

TEST_F (ManualLinks, AnOpenerThatFailsIsReportedAfterItExits)
{
    {
        // The opener exits with 3 as xdg-open does when no browser can start; the others are not on the path.
        FakeOpener failing ("echo \"$1\" > \"${0%/*}/asked\"; exit 3");
        auto& e = open();
        const auto result = clickAndWaitForOpener (e);
        ASSERT_TRUE (result.has_value());
        EXPECT_FALSE (*result);
        EXPECT_TRUE (e.isDialogOpen());
        EXPECT_EQ (failing.folder.getChildFile ("asked").loadFileAsString().trim(),
                   juce::URL (tonvik::editor::manualFileLocation()).toString (true));
        EXPECT_TRUE (tonvik::editor::manualFileLocation().existsAsFile());
        close();
    }
    {
        FakeOpener working ("exit 0");
        auto& e = open();
        const auto result = clickAndWaitForOpener (e);
        ASSERT_TRUE (result.has_value());
        EXPECT_TRUE (*result);
        // A dialog opened by a later message would be missed by an immediate check, so messages
        // run a little longer before its absence counts.
        tonvik::test::pumpMessagesFor (50);
        EXPECT_FALSE (e.isDialogOpen());
        close();
    }
}

TEST_F (ManualLinks, EveryClickOnAnEditorWhoseOpenerFailsIsReportedWithThePathAsAUserReadsIt)
{
    FakeOpener failing ("exit 3");
    auto& e = open();
    const auto expected = "No web browser could be started to open "
                        + tonvik::editor::manualFileLocation().getFullPathName() + ".";
    // Makes sure the expected text has the plain space of the file name, not the %20 of a URL.
    ASSERT_TRUE (expected.contains ("Tonvik Manual.html"));
    for (int click = 1; click <= 3; ++click)
    {
        SCOPED_TRACE ("click " + juce::String (click));
        const auto result = clickAndWaitForOpener (e);
        ASSERT_TRUE (result.has_value()) << "the opener's result never arrived";
        EXPECT_FALSE (*result);
        const auto confirms = tonvik::test::openConfirms (e);
        // Exactly one each time: a repeated failure neither goes unreported nor stacks a second
        // dialog.
        ASSERT_EQ (confirms.size(), 1);
        EXPECT_EQ (confirms[0]->messageLabel.getText(), expected);
        // triggerClick only queues the click, so the next round waits until the dialog has really
        // gone.
        confirms[0]->confirmButton.triggerClick();
        ASSERT_TRUE (tonvik::test::pumpMessagesUntil ([&e] { return ! e.isDialogOpen(); }, 10000));
    }
}

TEST_F (ManualLinks, TheMessageThreadDoesNotWaitForTheOpener)
{
    // An opener that takes its time, as a browser started in the foreground does.
    FakeOpener slow ("PATH=/usr/bin:/bin; sleep 3; touch \"${0%/*}/finished\"; exit 3");
    auto& e = open();
    std::optional<bool> result;
    e.openLink = [&e, &result] (const juce::URL& url, std::function<void (bool)> onResult)
    {
        e.browserLaunch.open (url, [&result, onResult] (bool opened) { result = opened; onResult (opened); });
    };
    e.buttonClicked (&e.manualButton);
    // The script creates `finished` after sleeping 3 seconds, so the file would be there if the
    // click had waited for the script to exit.
    EXPECT_FALSE (slow.folder.getChildFile ("finished").exists()) << "the click waited for the opener";
    EXPECT_FALSE (e.isDialogOpen());
    EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&result] { return result.has_value(); }, 20000));
    EXPECT_TRUE (e.isDialogOpen());

    // Closed while an opener still runs: its result goes nowhere.
    FakeOpener slower ("PATH=/usr/bin:/bin; sleep 1; exit 3");
    auto& again = open();
    again.buttonClicked (&again.manualButton);
    close();
    // Longer than the script's 1 second, so its exit falls within this wait, after the editor was
    // closed. Nothing is expected but to get through it.
    tonvik::test::pumpMessagesFor (1500);
}

TEST (BrowserLaunchCommand, TheTargetIsAnArgumentNotPartOfTheScript)
{
    // The target holds quotes and a semicolon, which would end the quoting and start a second
    // command if pasted into the script. As the fifth element it reaches the shell as `$1`, after
    // the script and the `$0` that follows it.
    const auto command = tonvik::editor::BrowserLaunch::commandFor ("file:///tmp/a \"b\"; rm -rf x");
    ASSERT_EQ (command.size(), 5);
    EXPECT_EQ (command[0], "/bin/sh");
    EXPECT_TRUE (command[2].startsWith ("xdg-open \"$1\" || "));
    EXPECT_FALSE (command[2].contains ("rm -rf"));
    EXPECT_EQ (command[4], "file:///tmp/a \"b\"; rm -rf x");
}

TEST (ManualLinkTargets, WebsiteGoesToAnAddressSetAtBuildTimeOrToTheManual)
{
    const juce::File manual ("/tmp/Tonvik Manual.html");
    struct Case
    {
        const char* configured;
        const char* expected; // empty: the manual
    };
    const Case cases[] = {
        { "", "" },
        { "   ", "" },
        { "https://example.org/tonvik", "https://example.org/tonvik" },
        { " http://example.org/ ", "http://example.org/" },
        { "HTTPS://example.org/a?b=c", "HTTPS://example.org/a?b=c" },
        { "ftp://example.org/", "" },
        { "javascript:alert(1)", "" },
        { "file:///etc/passwd", "" },
        { "https://", "" },
        { "https://example.org/a b", "" },
        { "example.org", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.configured);
        const auto target = tonvik::editor::websiteTarget (c.configured, manual);
        if (juce::String (c.expected).isEmpty())
        {
            EXPECT_TRUE (target.isLocalFile());
            EXPECT_EQ (target.getLocalFile(), manual);
        }
        else
        {
            // Compared with its parameters, so `?b=c` must survive.
            EXPECT_EQ (target.toString (true), c.expected);
        }
    }
}
