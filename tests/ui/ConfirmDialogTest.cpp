/*
 * Tests a message dialog from its content up to its life inside an editor. The first tests build
 * ConfirmContent alone and check its size, layout, line breaking and scrolling. The fixture tests
 * open it through showConfirm, act on the host or its buttons, and expect the result callback at
 * once, while the dialog itself goes away after a fade-out. Notices queued in the processor wait
 * until no other dialog is open.
 */
#include "DialogFixture.h"
#include "ui/ConfirmDialog.h"
#include "ui/EmbeddedFonts.h"
#include "ui/UiTestSupport.h"

using tonvik::test::DialogFixture;

namespace
{
// Joined without a trailing line break, so the text has exactly count lines; a count of 0 gives an
// empty string.
juce::String lines (int count)
{
    juce::StringArray text;
    for (int i = 1; i <= count; ++i)
        text.add ("Line " + juce::String (i));
    return text.joinIntoString ("\n");
}

juce::String longPath()
{
    // 17 characters of folders plus nine pieces of 21 make 206, and the extension brings it to
    // 210. There is no space in it, and no slash after the folders, so the long part has to be
    // broken between characters.
    juce::String path = "/home/player/IRs/";
    while (path.length() < 200)
        path << "Cabinet_4x12_V30_SM57";
    return path + ".wav";
}
} // namespace

TEST (ConfirmContent, HeightFollowsTheMessage)
{
    struct Case
    {
        const char* label;
        juce::String message;
        int height;
        bool scrolls;
    };
    // Up to four lines fit the minimum height of 180, and each further line adds 16: 15 lines give
    // 180 + 11 × 16 = 356. Sixteen lines would need 372, which is over the limit of 360, so the
    // height stops there and the scroll bar appears.
    const Case cases[] = {
        { "empty", "", 180, false },
        { "1 line", lines (1), 180, false },
        { "4 lines", lines (4), 180, false },
        { "5 lines", lines (5), 196, false },
        { "6 lines", lines (6), 212, false },
        { "15 lines", lines (15), 356, false },
        { "16 lines", lines (16), 360, true },
        { "40 lines", lines (40), 360, true },
        { "long path", longPath(), 196, false }, // "/home/player/IRs/" on a line of its own
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ZlmDialog::ConfirmContent content ("Title", c.message, "OK", "Cancel");
        EXPECT_EQ (content.getWidth(), 480);
        EXPECT_EQ (content.getHeight(), c.height);
        EXPECT_EQ (content.messageLabel.getWidth(), 452);
        EXPECT_EQ (content.messageLabel.getScrollBar().isVisible(), c.scrolls);

        // Nothing is laid out wider than the label's text area, long words included.
        const auto& layout = content.messageLabel.getLayout();
        // Checked line by line, because a single word that was not broken would stick out even if
        // the others wrap. The half pixel allows for rounding.
        for (int i = 0; i < layout.getNumLines(); ++i)
            EXPECT_LE (layout.getLine (i).getLineBoundsX().getLength(), 438.0f + 0.5f) << "line " << i;
    }
}

TEST (ConfirmContent, AlongPathWrapsInsideTheWord)
{
    ZlmDialog::ConfirmContent content ("User IRs", "CAB 1: could not read " + longPath(), "OK", {});
    const auto& layout = content.messageLabel.getLayout();
    EXPECT_GE (layout.getNumLines(), 3);
    EXPECT_TRUE (content.messageLabel.getText().contains (longPath())); // the text itself is unchanged

    const auto broken = zelmora::ui::breakOverWideWords ("a " + longPath() + " b", makeMontserratFont (16.0f), 438.0f);
    // Taking the line breaks out again must give the input back, so breaking adds characters but
    // drops or replaces none.
    EXPECT_EQ (broken.removeCharacters ("\n"), "a " + longPath() + " b");
    // The first two characters are the short word and its space, so no break may come before index
    // 2. A result without any break gives -1 and fails as well.
    EXPECT_GE (broken.indexOfChar ('\n'), 2);
    EXPECT_EQ (zelmora::ui::breakOverWideWords ("short words only", makeMontserratFont (16.0f), 438.0f), "short words only");
}

TEST (ConfirmContent, APathBreaksAfterItsSlashesAndAPartTooWideBetweenCharacters)
{
    const auto font = makeMontserratFont (16.0f);
    const juce::String folders = "/home/player/.config/Zelmora/SessionsFromLastWinter/Band_Rehearsals/";
    // Has no slash and is meant to be wider than the 200 px limit, so it is the one part where a
    // break between characters is accepted.
    const juce::String tooWide = "Cabinet_4x12_V30_SM57_Cabinet_4x12_V30_SM57_Cabinet_4x12";
    for (const auto& path : { folders + "Tonvik_Manual.html", folders + tooWide + "/Take.wav" })
    {
        SCOPED_TRACE (path);
        const auto text = "No web browser could be started to open " + path + ".";
        const auto broken = zelmora::ui::breakOverWideWords (text, font, 200.0f);
        EXPECT_EQ (broken.removeCharacters ("\n"), text);

        juce::StringArray lines;
        lines.addTokens (broken, "\n", {});
        EXPECT_GE (lines.size(), 3);
        for (int i = 0; i < lines.size(); ++i)
        {
            const auto& line = lines[i];
            // Measures just the text after the last space. The function breaks words that are too
            // wide and leaves normal wrapping to the layout, so the sentence in front of the path
            // may be wider than the limit. Without a space the whole line is measured.
            EXPECT_LE (zelmora::ui::measureTextWidth (line.fromLastOccurrenceOf (" ", false, false), font), 201) << line;
            // The last line is exempt because it ends with the text and not at a break. Another
            // line that does not end in a slash was cut between characters, and its tail must then
            // come from the over-wide part.
            if (i + 1 < lines.size() && ! line.endsWith ("/"))
                EXPECT_TRUE (tooWide.contains (line.fromLastOccurrenceOf ("/", false, false))) << "broken inside a word: " << line;
        }
    }
}

TEST (ConfirmContent, LayoutAndCaptions)
{
    ZlmDialog::ConfirmContent twoButtons ("Delete Preset", "Delete it?", "Delete", "keep it");
    EXPECT_EQ (twoButtons.confirmButton.getButtonText(), "DELETE");
    EXPECT_EQ (twoButtons.cancelButton.getButtonText(), "KEEP IT");
    EXPECT_EQ (twoButtons.titleLabel.getText(), "Delete Preset");
    EXPECT_EQ (twoButtons.brandLabel.getText(), "Zelmora  |");
    // The pair is centred: 128 + 20 + 128 = 276, and (480 - 276) / 2 = 102. The message ends at 46
    // + 68 = 114, 12 px above the buttons.
    EXPECT_EQ (twoButtons.confirmButton.getBounds(), juce::Rectangle<int> (102, 126, 128, 32));
    EXPECT_EQ (twoButtons.cancelButton.getBounds(), juce::Rectangle<int> (250, 126, 128, 32));
    EXPECT_EQ (twoButtons.messageLabel.getBounds(), juce::Rectangle<int> (14, 46, 452, 68));

    const int markWidth = zelmora::ui::measureTextWidth ("Zelmora  |", makeMontserratBoldFont (16.0f)) + 10;
    EXPECT_NEAR (markWidth, 79, 2);
    EXPECT_EQ (twoButtons.brandLabel.getBounds(), juce::Rectangle<int> (12, 6, markWidth, 28));
    // The title starts where the brand ends and takes the rest of the row, so its right edge stays
    // at 468 whatever the brand measures.
    EXPECT_EQ (twoButtons.titleLabel.getBounds(), juce::Rectangle<int> (12 + markWidth, 6, 456 - markWidth, 28));
    EXPECT_EQ (twoButtons.brandLabel.getFont().getTypefacePtr(), getMontserratBoldTypeface());
    EXPECT_EQ (twoButtons.titleLabel.getFont().getTypefacePtr(), getMontserratMediumTypeface());
    EXPECT_EQ (twoButtons.brandLabel.findColour (juce::Label::textColourId).getARGB(), 0xfff2f0e9u);

    // An empty confirm caption falls back to OK, and an empty cancel caption hides that button.
    // The remaining one is centred at (480 - 128) / 2 = 176.
    ZlmDialog::ConfirmContent message ("Note", "Done.", {}, {});
    EXPECT_EQ (message.confirmButton.getButtonText(), "OK");
    EXPECT_FALSE (message.cancelButton.isVisible());
    EXPECT_EQ (message.confirmButton.getBounds(), juce::Rectangle<int> (176, 126, 128, 32));

    EXPECT_EQ (zelmora::ui::measureTextWidth ({}, makeMontserratFont (16.0f)), 0);
    EXPECT_EQ (zelmora::ui::measureTextWidth ("   ", makeMontserratFont (16.0f)), 0);
}

TEST (ConfirmContent, ScrollingByWheelAndANarrowLabel)
{
    ZlmDialog::ConfirmContent content ("Title", lines (40), "OK", {});
    auto& label = content.messageLabel;
    auto& bar = label.getScrollBar();
    ASSERT_TRUE (bar.isVisible());
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (442, 0, 10, label.getHeight()));
    EXPECT_EQ (bar.findColour (juce::ScrollBar::thumbColourId).getARGB(), 0x80ffffffu);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -1.0f;
    label.mouseWheelMove (tonvik::test::mouseEventOn (label, {}), wheel);
    // One full step of a notched wheel moves 140 px. A smooth wheel is scaled differently: its
    // -0.25 below adds 128 px, which makes 268.
    EXPECT_DOUBLE_EQ (bar.getCurrentRangeStart(), 140.0);
    wheel.isSmooth = true;
    wheel.deltaY = -0.25f;
    label.mouseWheelMove (tonvik::test::mouseEventOn (label, {}), wheel);
    EXPECT_DOUBLE_EQ (bar.getCurrentRangeStart(), 268.0);
    wheel.deltaY = -100.0f;
    label.mouseWheelMove (tonvik::test::mouseEventOn (label, {}), wheel);
    // A huge step stops at the end, where the visible range touches the limit and no empty space
    // shows below the text.
    EXPECT_DOUBLE_EQ (bar.getCurrentRangeStart() + label.getHeight(), bar.getMaximumRangeLimit());

    // A new text scrolls back to the top.
    label.setText (lines (41), juce::dontSendNotification);
    // The new text has one line more than the old one, so it is a real change; JUCE labels ignore
    // a text equal to the current one.
    EXPECT_DOUBLE_EQ (bar.getCurrentRangeStart(), 0.0);

    // At 10 px the label is no wider than its scroll bar. Painting and measuring must still
    // finish, and the height must be more than 4.
    zelmora::ui::ModalMessageLabel narrow;
    narrow.setFont (makeMontserratFont (16.0f));
    narrow.setText ("narrow", juce::dontSendNotification);
    narrow.setSize (10, 40);
    juce::Image image (juce::Image::ARGB, 10, 40, true);
    juce::Graphics g (image);
    narrow.paintEntireComponent (g, false);
    EXPECT_GT (narrow.getTextHeightForWidth (10), 4);
}

TEST_F (DialogFixture, ConfirmResultsFromButtonsAndKeys)
{
    struct Case
    {
        const char* label;
        juce::String cancelText;
        std::function<void (ZlmDialog::ConfirmContent&, ZlmDialog::EmbeddedDialogHost&)> act;
        int result;
    };
    const Case cases[] = {
        { "confirm button", "Cancel", [] (auto& c, auto&) { c.confirmButton.onClick(); }, 1 },
        { "cancel button", "Cancel", [] (auto& c, auto&) { c.cancelButton.onClick(); }, 0 },
        { "Return", "Cancel", [] (auto&, auto& h) { h.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); }, 1 },
        { "Escape", "Cancel", [] (auto&, auto& h) { h.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, 0 },
        { "Escape, one button", "", [] (auto&, auto& h) { h.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Collects each callback, so that a second one would show up as an extra element and not
        // just overwrite the first.
        std::vector<int> results;
        ZlmDialog::Factory::showConfirm (editor.get(), "Title", "Message", "Yes", c.cancelText,
                                         [&results] (int r) { results.push_back (r); });
        auto* host = topHost();
        auto* content = topContent<ZlmDialog::ConfirmContent>();
        // Stops the test before content and host are dereferenced below.
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (&host->getLookAndFeel(), &content->dialogLookAndFeel);
        EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (256, 230, 480, 180));
        c.act (*content, *host);
        // The result has to be there straight after the action, before the fade-out has run.
        EXPECT_EQ (results, std::vector<int> { c.result });
        // The old dialog must be gone before the next case opens one. The count checked afterwards
        // shows that closing does not report a second result.
        ASSERT_TRUE (closedAfterFadeOut());
        EXPECT_EQ (results.size(), 1u);
    }
}

TEST_F (DialogFixture, UserIrNoticesShowAsOneDialogWhenNoneIsOpen)
{
    {
        // The messages are accessed under their lock. The block releases it before the change
        // message is sent, so that listeners do not run while the test holds it.
        const juce::ScopedLock lock (processor->userCabs.lock);
        processor->userCabs.messages.add ("CAB 1: first");
        processor->userCabs.messages.add ("CAB 2: second");
    }
    ZlmDialog::Factory::showConfirm (editor.get(), "Busy", "Another dialog", "OK", {}, {});
    // Sent synchronously, so the listeners have already run when the count is checked, and a
    // second dialog would be visible by then.
    processor->sendSynchronousChangeMessage();
    EXPECT_EQ (hostCount(), 1); // held back while a dialog is open

    topHost()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    advance (250); // the busy dialog's fade-out ends; the notices follow once it has gone
    // The notices open from a later message, hence the pumping. For a while there may be no dialog
    // at all, so the condition checks for null before it reads the title.
    ASSERT_TRUE (tonvik::test::pumpMessagesUntil ([this] {
        auto* c = topContent<ZlmDialog::ConfirmContent>();
        return c != nullptr && c->titleLabel.getText() == "User IRs";
    }));
    auto* notices = topContent<ZlmDialog::ConfirmContent>();
    // Both notices share one dialog, in the order they were added and with an empty line between
    // them.
    EXPECT_EQ (notices->messageLabel.getText(), "CAB 1: first\n\nCAB 2: second");
    EXPECT_EQ (notices->confirmButton.getButtonText(), "OK");
    EXPECT_FALSE (notices->cancelButton.isVisible());
    const juce::ScopedLock lock (processor->userCabs.lock);
    // Showing the notices takes them out of the queue, so a later change message does not bring
    // them up again.
    EXPECT_TRUE (processor->userCabs.messages.isEmpty());
}
