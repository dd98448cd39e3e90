/*
 * Drives a button by calling its mouse, key and timer handlers directly and reads painted colours
 * from snapshots. Hover fades run on a fake clock: useTestClock makes the button read testNow, and
 * a test moves that counter before calling timerCallback. The counter is shared by the tests in
 * this program and is not reset, so they work with time differences and not with absolute values.
 * Colour checks need the fade to be finished before the snapshot is taken.
 */
#include "ui/BarButton.h"
#include "ui/EmbeddedFonts.h"
#include "ui/LookAndFeels.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

using tonvik::test::closeColours;
using tonvik::test::mouseEventOn;

namespace
{
// Milliseconds. It lives at namespace scope so that the lambda in useTestClock can read it without
// a capture.
juce::uint32 testNow = 1000;

void useTestClock (BarButton& button)
{
    button.clock = [] { return testNow; };
}

// Brings a group of buttons to a hover level in one step. The fades start at the same clock value,
// the clock then moves once by the full 250 ms, and one callback per button is enough because the
// level follows from the elapsed time, not from the number of callbacks. The clock is installed
// before the fade starts, so that start and end are read from the same counter.
void finishFade (std::vector<BarButton*> buttons, float target)
{
    for (auto* b : buttons)
    {
        useTestClock (*b);
        b->fadeHoverTo (target);
    }
    testNow += 250;
    for (auto* b : buttons)
        b->timerCallback();
}
} // namespace

TEST (BarButton, OnlyAPlainLeftClickClicksAndPopupClicksGoToTheirHandler)
{
    // Gestures appear with and without a popup handler to show that a popup click without a
    // handler is dropped and does not turn into a normal click. Shift does not change a left
    // click.
    struct Case
    {
        const char* label;
        juce::ModifierKeys mods;
        bool withPopupHandler;
        int clicks, popups;
    };
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const Case cases[] = {
        { "right, handler", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), true, 0, 1 },
        { "right, no handler", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), false, 0, 0 },
        { "ctrl+left, handler", juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | left), true, 0, 1 },
        { "ctrl+left, no handler", juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | left), false, 0, 0 },
        { "left, handler", juce::ModifierKeys (left), true, 1, 0 },
        { "left, no handler", juce::ModifierKeys (left), false, 1, 0 },
        { "shift+left", juce::ModifierKeys (juce::ModifierKeys::shiftModifier | left), true, 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        BarButton button ("A", makeMontserratFont (18.0f));
        button.setSize (40, 30);
        button.setVisible (true);
        // Toggling gives a second witness: the state, off at first, must end up on exactly when a
        // click was counted.
        button.setClickingTogglesState (true);
        int clicks = 0, popups = 0;
        button.onClick = [&] { ++clicks; };
        if (c.withPopupHandler)
            button.onPopupClick = [&] (const juce::MouseEvent&) { ++popups; };

        const auto e = mouseEventOn (button, c.mods);
        button.mouseDown (e);
        // The release has the same position as the press, so it lands on the button, which JUCE
        // requires for a click.
        button.mouseUp (e.withNewPosition (e.position));

        EXPECT_EQ (clicks, c.clicks);
        EXPECT_EQ (popups, c.popups);
        EXPECT_EQ (button.getToggleState(), c.clicks == 1);
    }
}

TEST (BarButton, KeysNeverTriggerTheButton)
{
    BarButton button ("OK", makeMontserratFont (16.0f));
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    // A false result tells JUCE that the key was not used, so it can go on to the parent
    // component.
    for (auto key : { juce::KeyPress::returnKey, juce::KeyPress::spaceKey, juce::KeyPress::escapeKey })
        EXPECT_FALSE (button.keyPressed (juce::KeyPress (key)));
    EXPECT_EQ (clicks, 0);
}

TEST (BarButton, HoverFadesOver250MsAndReversesWithoutAJump)
{
    BarButton button ("<", makeMontserratFont (18.0f));
    button.setSize (40, 30);
    button.setVisible (true);
    useTestClock (button);

    button.mouseEnter (mouseEventOn (button, {}));
    EXPECT_TRUE (button.isTimerRunning());
    // 100 of 250 ms is t = 0.4, and the curve 3t² - 2t³ gives 0.48 - 0.128 = 0.352, the value
    // checked below.
    testNow += 100;
    button.timerCallback();
    const auto partial = button.getHoverLevel();
    EXPECT_NEAR (partial, 0.352f, 1.0e-4f); // 40 % of the time on the eased curve

    button.mouseExit (mouseEventOn (button, {}));
    // No time has passed since the exit, so the level must still be the partial one: the way back
    // starts from the current level and not from 1.
    button.timerCallback();
    EXPECT_FLOAT_EQ (button.getHoverLevel(), partial);
    // The way back takes the full 250 ms although it starts at 0.352. At 249 ms a tiny rest
    // remains and the timer still runs; the next millisecond reaches 0 and stops it.
    testNow += 249;
    button.timerCallback();
    EXPECT_GT (button.getHoverLevel(), 0.0f);
    EXPECT_TRUE (button.isTimerRunning());
    testNow += 1;
    button.timerCallback();
    EXPECT_FLOAT_EQ (button.getHoverLevel(), 0.0f);
    EXPECT_FALSE (button.isTimerRunning());

    // A hover lock keeps the level on exit until the owner fades it out.
    finishFade ({ &button }, 1.0f);
    button.getProperties().set ("menuHoverLock", true);
    button.mouseExit (mouseEventOn (button, {}));
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_FLOAT_EQ (button.getHoverLevel(), 1.0f);
    button.getProperties().remove ("menuHoverLock");
    // Removing the lock starts no fade by itself, even though the mouse has already left. The
    // level drops after an explicit fadeHoverTo, which finishFade calls below.
    EXPECT_FLOAT_EQ (button.getHoverLevel(), 1.0f);
    finishFade ({ &button }, 0.0f);
    EXPECT_FLOAT_EQ (button.getHoverLevel(), 0.0f);
}

TEST (BarButton, StylesPaintTheirColours)
{
    // setUp runs on a fresh button, hovered asks for a finished fade to level 1, and the two
    // colours are ARGB values expected beside and on the caption.
    struct Case
    {
        const char* label;
        std::function<void (BarButton&)> setUp;
        bool hovered;
        juce::uint32 background, caption;
    };

    // The rows also fix which setting wins. Filled beats header style, and disabled beats active,
    // forced light text and hover in the header style. Forced light text beats the hover text
    // property. Always-blend applies the hover colour even to a disabled button. The int casts are
    // there because juce::var has no constructor for an unsigned 32-bit value; the bits stay the
    // same.
    const Case cases[] = {
        { "header off", [] (BarButton& b) { b.setHeaderStyle (true); }, false, 0xff383838, 0xff1c1c1c },
        { "header on, hovered", [] (BarButton& b) { b.setHeaderStyle (true); b.setToggleState (true, juce::dontSendNotification); }, true, 0xff4c4c4c, 0xfff2f0e9 },
        { "header active", [] (BarButton& b) { b.setHeaderStyle (true); b.setActive (true); }, false, 0xff383838, 0xfff2f0e9 },
        { "header light text", [] (BarButton& b) { b.setHeaderStyle (true); b.setForceLightText (true); }, false, 0xff383838, 0xfff2f0e9 },
        { "header disabled", [] (BarButton& b) { b.setHeaderStyle (true); b.setForceLightText (true); b.setActive (true); b.setEnabled (false); }, true, 0xff383838, 0xff1c1c1c },
        { "filled", [] (BarButton& b) { b.setFilledStyle (true); b.setHeaderStyle (true); }, false, 0xff2d2d2d, 0xffffffff },
        { "filled, hovered, no blending", [] (BarButton& b) { b.setFilledStyle (true); }, true, 0xff2d2d2d, 0xffffffff },
        { "filled, always blend", [] (BarButton& b) { b.setFilledStyle (true); b.setAlwaysBlendHover (true); b.setEnabled (false); }, true, 0xffd368ac, 0xffffffff },
        { "filled, hover property", [] (BarButton& b) { b.setFilledStyle (true); b.getProperties().set ("hoverARGB", (int) 0xff00ff00); }, true, 0xff00ff00, 0xffffffff },
        { "filled, custom", [] (BarButton& b) { b.setFilledStyle (true); b.setCustomColours (juce::Colour (0xff112233), juce::Colour (0xff44aa66)); }, false, 0xff112233, 0xff44aa66 },
        { "filled, hover text", [] (BarButton& b) { b.setFilledStyle (true); b.getProperties().set ("hoverTextARGB", (int) 0xffff0000); }, true, 0xff2d2d2d, 0xffff0000 },
        { "filled, hover text, light forced", [] (BarButton& b) { b.setFilledStyle (true); b.setForceLightText (true); b.getProperties().set ("hoverTextARGB", (int) 0xffff0000); }, true, 0xff2d2d2d, 0xffffffff },
        { "plain", [] (BarButton&) {}, false, 0xff4c4c4c, 0xff1c1c1c },
        { "plain, hovered", [] (BarButton&) {}, true, 0xff4c4c4c, 0xff1c1c1c },
    };

    // Held by pointer because components can be neither copied nor moved, and because the
    // addresses kept in hovered must survive growth of the vector.
    std::vector<std::unique_ptr<BarButton>> buttons;
    std::vector<BarButton*> hovered;
    for (const auto& c : cases)
    {
        // A tall bold "I" gives a solid stem in the middle to read the caption colour from.
        buttons.push_back (std::make_unique<BarButton> ("I", makeMontserratBoldFont (70.0f)));
        auto& b = *buttons.back();
        b.setSize (120, 80);
        c.setUp (b);
        if (c.hovered)
            hovered.push_back (&b);
    }
    // Runs after the buttons are set up, and once for the whole group, so that they reach full
    // hover together before the snapshots.
    finishFade (hovered, 1.0f);

    // Cases and buttons are matched by index, so one button has to be created per row and in the
    // same order.
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.label);
        // At 120 by 80, (60, 40) is the centre and hits the stem of the letter, while (12, 40)
        // lies well left of it and shows the background.
        const auto image = buttons[i]->createComponentSnapshot (buttons[i]->getLocalBounds());
        EXPECT_TRUE (closeColours (image.getPixelAt (12, 40), juce::Colour (c.background))) << image.getPixelAt (12, 40).toDisplayString (true);
        EXPECT_TRUE (closeColours (image.getPixelAt (60, 40), juce::Colour (c.caption))) << image.getPixelAt (60, 40).toDisplayString (true);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";

        const bool plainHovered = juce::String (c.label) == "plain, hovered";
        // Comparing with the flag checks both directions: the hovered plain button has a nearly
        // white left edge, and the other rows must not have one.
        EXPECT_EQ (closeColours (image.getPixelAt (0, 40), juce::Colours::white, 12), plainHovered);
    }
}

TEST (BarButton, CornersOutlineAndPresetDisplay)
{
    struct Case
    {
        const char* label;
        std::function<void (BarButton&)> setUp;
        bool topLeftFilled, topRightFilled;
    };
    // Filled means that the corner pixel is close to opaque, so the corner is square. In the last
    // row the left corners are rounded, which leaves (0, 0) see-through and (59, 0), the last
    // column, filled.
    const Case cases[] = {
        { "radius 0", [] (BarButton& b) { b.setCornerRadius (0.0f); }, true, true },
        { "no flags", [] (BarButton& b) { b.setRoundedCorners (false, false, false, false); }, true, true },
        { "left only", [] (BarButton& b) { b.setRoundedCorners (true, false, true, false); }, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        BarButton b ("", makeMontserratFont (16.0f));
        b.setSize (60, 30);
        b.setHeaderStyle (true);
        c.setUp (b);
        const auto image = b.createComponentSnapshot (b.getLocalBounds());
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha() > 240, c.topLeftFilled);
        EXPECT_EQ (image.getPixelAt (59, 0).getAlpha() > 240, c.topRightFilled);
    }

    // Outlined: a dark 2 px frame over the caption area.
    BarButton outlined ("", makeMontserratFont (16.0f));
    outlined.setSize (60, 30);
    outlined.setFilledStyle (true);
    outlined.setCornerRadius (0.0f);
    outlined.setOutlined (true);
    // x = 1 is the second of the two frame columns and y = 15 is half the height, away from the
    // top and bottom frame.
    EXPECT_TRUE (closeColours (outlined.createComponentSnapshot ({ 0, 0, 60, 30 }).getPixelAt (1, 15), juce::Colour (0xff1c1c1c)));

    // A preset-name display centres its text whatever the layout says.
    auto inkColumns = [] (BarButton& b) {
        // Returns the first and last column that contain a bright pixel, or -1 for both when there
        // is none. This works for light text on a dark background, which is why the preset button
        // below forces light text. The break ends the scan of a column at its first bright pixel.
        const auto image = b.createComponentSnapshot (b.getLocalBounds());
        int first = -1, last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return std::pair { first, last };
    };
    BarButton preset ("Default", makeMontserratFont (17.0f));
    preset.setSize (300, 30);
    preset.setHeaderStyle (true);
    preset.setForceLightText (true);
    preset.setTextLayout (juce::Justification::centredLeft, 40);
    const auto [leftFirst, leftLast] = inkColumns (preset);
    // The text starts at the 40 px indent and the ink of the letter a little further right, hence
    // a range and not an exact column.
    EXPECT_GE (leftFirst, 41);
    EXPECT_LT (leftFirst, 50);
    preset.getProperties().set ("isPresetDisplay", true);
    const auto [first, last] = inkColumns (preset);
    // Half of the 300 px width is 150. Dividing by 2.0 keeps the half pixel, and the tolerance
    // allows for uneven space around the first and last letter.
    EXPECT_NEAR ((first + last) / 2.0, 150.0, 3.0);
}
