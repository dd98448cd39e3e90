#include "EditorTestSupport.h"
#include "editor/ManualLinks.h"
#include "resources/EmbeddedResources.h"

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
        e.openLink = [&opened, browserStarts] (const juce::URL& url)
        {
            opened.add (url);
            return browserStarts;
        };
        e.buttonClicked (&button);
        return opened;
    }

    static juce::String embeddedManual()
    {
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
    if (tonvik::editor::builtInWebsiteAddress().isEmpty())
        EXPECT_EQ (website[0].getLocalFile(), manual);
}

TEST_F (ManualLinks, AFailureIsReportedInADialog)
{
    auto& e = open();
    EXPECT_EQ (click (e, e.manualButton, false).size(), 1);
    EXPECT_TRUE (e.isDialogOpen()) << "no browser started";
    close();

    // A folder with a file in it where the manual goes: it cannot be written, and nothing is opened.
    auto& again = open();
    const auto manual = tonvik::editor::manualFileLocation();
    manual.deleteRecursively();
    ASSERT_TRUE (manual.createDirectory().wasOk());
    ASSERT_TRUE (manual.getChildFile ("inside").replaceWithText ("x"));
    EXPECT_TRUE (click (again, again.manualButton).isEmpty());
    EXPECT_TRUE (again.isDialogOpen());
    manual.deleteRecursively();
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
            EXPECT_EQ (target.toString (true), c.expected);
        }
    }
}
