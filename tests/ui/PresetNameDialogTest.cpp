/*
 * Checks the preset name dialog in two ways: a bare PresetNameContent is compared with fixed
 * geometry, fonts and colours, and the full dialog is opened over the fixture's editor and driven
 * by keys and button callbacks. The dialog tests open it through showName, which records the
 * outcome in a Result, then fetch the content with topContent and act on it directly. The callback
 * refers to a Result on the test's stack, so a dialog that was opened is closed and
 * closedAfterFadeOut awaited before the test returns.
 */
#include "DialogFixture.h"
#include "ui/EmbeddedFonts.h"
#include "ui/FallbackTypeface.h"
#include "ui/PresetNameDialog.h"

using tonvik::test::DialogFixture;

namespace
{
// A count beside the value tells a callback that never came from one that came twice. The start
// value -1 differs from both results the cases expect, 0 for cancel and 1 for save.
struct Result
{
    int count = 0, value = -1;
    juce::String text;
};

// The lambda keeps a reference to result, so the Result must outlive the dialog. The default name
// has nine characters, which the check of the selected range counts on.
void showName (juce::Component* parent, Result& result, const juce::String& initial = "My Preset",
               const juce::String& prompt = "Enter a name for the new preset")
{
    ZlmDialog::showPresetNameDialog (parent, "Save Preset", prompt, initial, [&result] (int r, const juce::String& t) {
        ++result.count;
        result.value = r;
        result.text = t;
    });
}
} // namespace

TEST (PresetNameContent, LayoutAndLook)
{
    ZlmDialog::PresetNameContent content ("Save Preset", "Enter a name for the new preset", "My Preset");
    EXPECT_EQ (content.getWidth(), 640);
    EXPECT_EQ (content.getHeight(), 224);
    // The prompt ends at 77 + 24 = 101 and the field starts 14 px below, at 115. The buttons are
    // centred as a pair: 182 + 128 + 20 + 128 + 182 = 640.
    EXPECT_EQ (content.promptLabel.getBounds(), juce::Rectangle<int> (12, 77, 616, 24));
    EXPECT_EQ (content.textField.getBounds(), juce::Rectangle<int> (24, 115, 592, 32));
    EXPECT_EQ (content.confirmButton.getBounds(), juce::Rectangle<int> (182, 170, 128, 32));
    EXPECT_EQ (content.cancelButton.getBounds(), juce::Rectangle<int> (330, 170, 128, 32));
    EXPECT_EQ (content.confirmButton.getButtonText(), "SAVE");
    EXPECT_EQ (content.cancelButton.getButtonText(), "CANCEL");
    EXPECT_EQ (content.promptLabel.getFont().getTypefacePtr(), getMontserratMediumTypeface());
    EXPECT_FLOAT_EQ (content.promptLabel.getFont().getHeight(), 15.0f);
    auto* fieldFace = dynamic_cast<zelmora::ui::FallbackTypeface*> (content.textField.getFont().getTypefacePtr().get());
    ASSERT_NE (fieldFace, nullptr) << "typed names in any script";
    EXPECT_EQ (fieldFace->getPrimary(), getMontserratMediumTypeface());
    EXPECT_FLOAT_EQ (content.textField.getFont().getHeight(), 16.0f);
    EXPECT_FALSE (content.textField.isMultiLine());

    // Both outline colours have alpha 0, so an outline drawn in them would be invisible with or
    // without focus.
    const std::pair<int, juce::uint32> colours[] = {
        { juce::TextEditor::backgroundColourId, 0xff2d2d2d }, { juce::TextEditor::textColourId, 0xffffffff },
        { juce::TextEditor::outlineColourId, 0x00000000 },    { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { juce::TextEditor::highlightColourId, 0x42d368ac },  { juce::TextEditor::highlightedTextColourId, 0xffffffff },
        { juce::CaretComponent::caretColourId, 0xffd368ac },  { juce::ScrollBar::thumbColourId, 0x80ffffff },
        { juce::ScrollBar::trackColourId, 0xff383838 },
    };
    for (auto [id, argb] : colours)
        EXPECT_EQ (content.textField.findColour (id).getARGB(), argb) << std::hex << id;

    // A prompt that wraps to two lines grows its area and moves the field down.
    ZlmDialog::PresetNameContent twoLines ("Save Preset",
                                           "A preset with this name exists already in the folder of your own presets. Please enter another name for the new preset",
                                           "My Preset");
    // The range leaves room for two lines of the 15 px font but not three. It starts at the 24 px
    // the short prompt gets, so the label's height can be compared with t itself.
    const int t = twoLines.promptLabel.getTextHeightForWidth (616);
    ASSERT_GE (t, 24);
    ASSERT_LE (t, 36);
    EXPECT_EQ (twoLines.promptLabel.getHeight(), t);
    EXPECT_EQ (twoLines.textField.getY() - twoLines.promptLabel.getY(), t + 14);
}

TEST_F (DialogFixture, PresetNameDialogSelectsTheNameAndReportsTheText)
{
    struct Case
    {
        const char* label;
        // Takes the host as well as the content, because Escape and Return are also tested as keys
        // that arrive at the host instead of the field.
        std::function<void (ZlmDialog::PresetNameContent&, ZlmDialog::EmbeddedDialogHost&)> act;
        int value;
        juce::String text;
    };
    const Case cases[] = {
        { "typing replaces, Return in the field", [] (auto& c, auto&) {
              // Nothing is cleared first: the whole name is selected on opening, so inserted text
              // takes its place.
              c.textField.insertTextAtCaret ("Crunch");
              c.textField.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
          }, 1, "Crunch" },
        { "SAVE", [] (auto& c, auto&) { c.confirmButton.onClick(); }, 1, "My Preset" },
        { "CANCEL passes the text", [] (auto& c, auto&) {
              c.textField.setText ("Half typed");
              c.cancelButton.onClick();
          }, 0, "Half typed" },
        { "Escape reaching the host", [] (auto&, auto& h) { h.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, 0, "My Preset" },
        { "Return reaching the host", [] (auto&, auto& h) { h.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); }, 1, "My Preset" },
        { "empty name", [] (auto& c, auto&) { c.textField.clear(); c.confirmButton.onClick(); }, 1, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Result result;
        showName (editor.get(), result);
        auto* content = topContent<ZlmDialog::PresetNameContent>();
        ASSERT_NE (content, nullptr);
        // Puts the middle of the content at 176 + 320 = 496 and 208 + 112 = 320, the centre of a
        // 992 by 640 area.
        EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (176, 208, 640, 224));
        EXPECT_TRUE (content->textField.hasKeyboardFocus (false));
        EXPECT_EQ (content->textField.getHighlightedRegion(), juce::Range<int> (0, 9));

        c.act (*content, *topHost());
        // The result has to arrive during the action itself, before any fade-out. The second look
        // at count after the fade catches a close that reports again.
        EXPECT_EQ (result.count, 1);
        EXPECT_EQ (result.value, c.value);
        EXPECT_EQ (result.text, c.text);
        ASSERT_TRUE (closedAfterFadeOut());
        EXPECT_EQ (result.count, 1);
    }
}

TEST_F (DialogFixture, EscapeInTheFieldKeepsTheDialogOpen)
{
    Result result;
    showName (editor.get(), result);
    auto* content = topContent<ZlmDialog::PresetNameContent>();
    ASSERT_NE (content, nullptr);

    // A true return marks the key as used, so it does not travel on to the host, where Escape
    // cancels.
    EXPECT_TRUE (content->textField.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    advance (350);
    EXPECT_EQ (result.count, 0);
    EXPECT_EQ (topContent<ZlmDialog::PresetNameContent>(), content);

    // Return with nothing wired to it neither submits nor starts a new line.
    content->onSubmit = nullptr;
    content->textField.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (result.count, 0);
    EXPECT_FALSE (content->textField.getText().containsChar ('\n'));

    // A very long name stays on one line.
    content->textField.setText (juce::String::repeatedString ("Long name ", 30));
    EXPECT_FALSE (content->textField.getText().containsChar ('\n'));
    content->cancelButton.onClick();
    EXPECT_EQ (result.count, 1);
    ASSERT_TRUE (closedAfterFadeOut());
}

TEST (PresetNameDialog, NullParentShowsNothing)
{
    Result result;
    showName (nullptr, result);
    // Lets queued messages run, so a callback that was only posted would be counted too.
    tonvik::test::pumpMessagesFor (20);
    EXPECT_EQ (result.count, 0);
}

TEST_F (DialogFixture, TheFieldShowsItsOutlineOnlyWithKeyboardFocus)
{
    Result result;
    showName (editor.get(), result);
    auto* content = topContent<ZlmDialog::PresetNameContent>();
    ASSERT_NE (content, nullptr);
    ASSERT_TRUE (tonvik::test::pumpMessagesUntil ([content] { return content->textField.hasKeyboardFocus (false); }));
    auto* host = topHost();
    // The pixel checks need the dialog fully opaque, since a half-faded one would blend with what
    // lies behind it and shift the brightness.
    advance (250);
    ASSERT_FLOAT_EQ (host->getContent()->getAlpha(), 1.0f);
    ASSERT_FLOAT_EQ (host->getBackdropLevel(), 1.0f);

    // Left edge of the field, half way down: the outline or the FF2D2D2D fill.
    const juce::Point<int> edge { 176 + 24, 208 + 115 + 16 };
    const auto focused = editor->createComponentSnapshot (editor->getLocalBounds()).getPixelAt (edge.x, edge.y);
    EXPECT_GT (focused.getBrightness(), 0.6f) << focused.toDisplayString (true);

    // The button must accept focus before it can take it from the field. The fill 2D is 45 of 255,
    // a brightness of about 0.18, so the limit 0.3 holds only when no bright outline covers that
    // pixel.
    content->confirmButton.setWantsKeyboardFocus (true);
    content->confirmButton.grabKeyboardFocus();
    ASSERT_FALSE (content->textField.hasKeyboardFocus (true));
    const auto unfocused = editor->createComponentSnapshot (editor->getLocalBounds()).getPixelAt (edge.x, edge.y);
    EXPECT_LT (unfocused.getBrightness(), 0.3f) << unfocused.toDisplayString (true);
    content->cancelButton.onClick();
    ASSERT_TRUE (closedAfterFadeOut());
}

TEST_F (DialogFixture, AWindowFocusEventHandledLateLeavesTheFocusInTheField)
{
    Result result;
    showName (editor.get(), result);
    auto* content = topContent<ZlmDialog::PresetNameContent>();
    ASSERT_NE (content, nullptr);
    ASSERT_TRUE (content->textField.hasKeyboardFocus (false));

    // On a busy machine the window's focus-in event can be handled after the dialog took the focus.
    editor->getPeer()->handleFocusGain();
    EXPECT_TRUE (content->textField.hasKeyboardFocus (false));

    content->cancelButton.onClick();
    ASSERT_TRUE (closedAfterFadeOut());
    // Shows that the dialog's hold on the focus ends with it: the same editor that must not win
    // the focus above gets it here.
    editor->grabKeyboardFocus();
    EXPECT_TRUE (editor->hasKeyboardFocus (false)) << "without a dialog the editor takes the focus again";
}
