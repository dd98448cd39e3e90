/*
 * Checks the knobs, sliders and buttons of the cab strip. Drags and resets go through a simulated
 * mouse on sliders of a live panel, and the result is read back from the processor's parameter, so
 * slider and parameter link are tested together. Button colours, texts, the press flash and the
 * glyph are tested without a panel, by calling the drawing helpers or painting into a small image.
 * Time is a plain number there: a button reads it through its clock hook.
 */
#include "PanelFixture.h"

#include "cabpanel/StripButtons.h"

using namespace tonvik::test;

// The pixels follow from a distance per full range. Volume covers 70 dB in 500 px, so 250 px give
// 35 dB, from -60 to -25; with Shift it takes 4000 px. Blend needs 425 px, room with Shift 3400.
// Delay is the other way round: the same 1100 px give 1 without Shift and 2 with it.
TEST_F (PanelFixture, DragsCoverTheRangeOverTheirExtent)
{
    auto a = access();
    struct Row
    {
        const char* name;
        vik::InteractiveSlider* slider;
        const char* id;
        float start;
        float dx, dy;
        juce::ModifierKeys mods;
        float expected;
    };
    const Row rows[] = {
        { "DELAY 1100 px", &a.delayKnob (1), "cab1Delay", 0.0f, 0.0f, -1100.0f, {}, 1.0f },
        { "DELAY 1100 px with Shift", &a.delayKnob (2), "cab2Delay", 0.0f, 0.0f, -1100.0f, shift, 2.0f },
        { "VOL 250 px", &a.volKnob (1), "cab1Vol", -60.0f, 0.0f, -250.0f, {}, -25.0f },
        { "VOL 2000 px with Shift", &a.volKnob (2), "cab2Vol", -60.0f, 0.0f, -2000.0f, shift, -25.0f },
        { "blend 212.5 px", &a.blendSlider(), "cabBlend", 0.0f, 212.5f, 0.0f, {}, 0.5f },
        { "room 1700 px with Shift", &a.roomSlider(), "shortRoomMix", 0.0f, 1700.0f, 0.0f, shift, 0.5f },
    };

    // With cab 2 off the blend slider is disabled, so both cabs go on first, and the tick passes
    // that on to the controls.
    setParameter ("cab1On", 1.0f);
    setParameter ("cab2On", 1.0f);
    tickOnce();

    for (const auto& row : rows)
    {
        setParameter (row.id, row.start);
        Mouse mouse (*row.slider);
        mouse.down (centreOf (*row.slider), row.mods);
        for (int step = 0; step < 10; ++step)
            mouse.dragBy (row.dx / 10.0f, row.dy / 10.0f, row.mods);
        mouse.up (row.mods);
        EXPECT_NEAR (raw (row.id), row.expected, 0.011f) << row.name;
    }
}

TEST_F (PanelFixture, ShiftInMidDragChangesTheSpeedWithoutAJump)
{
    auto a = access();
    auto& knob = a.volKnob (1);
    setParameter ("cab1Vol", -60.0f);

    Mouse mouse (knob);
    mouse.down (centreOf (knob));
    for (int i = 0; i < 25; ++i)
        mouse.dragBy (0.0f, -10.0f);
    const auto beforeShift = raw ("cab1Vol");
    EXPECT_NEAR (beforeShift, -25.0f, 0.05f);

    mouse.dragBy (0.0f, -1.0f, shift);
    // One pixel with Shift is 0.0175 dB. If the 251 px so far were re-scaled to 4000 px per range,
    // the knob would fall back to about -55.6 dB.
    EXPECT_NEAR (raw ("cab1Vol"), beforeShift, 0.25f) << "pressing Shift must not re-scale the travel so far";

    for (int i = 0; i < 40; ++i)
        mouse.dragBy (0.0f, -10.0f, shift); // 400 px at 4000 px per range: +7 dB
    const auto withShift = raw ("cab1Vol");
    EXPECT_NEAR (withShift, beforeShift + 7.0f, 0.2f);

    // Back at 500 px per range this pixel adds 0.14 dB, while re-scaling the whole drag would run
    // into the top of the range.
    mouse.dragBy (0.0f, -1.0f);
    EXPECT_NEAR (raw ("cab1Vol"), withShift, 0.25f) << "releasing Shift must not jump either";
    mouse.up();
}

TEST_F (PanelFixture, ResetGesturesRunTheHookOnlyForAPlainAltClickOrADoubleClick)
{
    auto a = access();
    auto& knob = a.volKnob (1);
    int resets = 0;
    knob.onReset = [&] { ++resets; };
    // getDefaultValue() is normalised to 0..1, so it is converted to dB before it is compared with
    // raw().
    const auto defaultVol = processor.apvts.getParameter ("cab1Vol")->convertFrom0to1 (processor.apvts.getParameter ("cab1Vol")->getDefaultValue());

    struct Row { const char* name; juce::ModifierKeys mods; bool move; bool doubleClick; bool enabled; int resets; bool valueReset; };
    const Row rows[] = {
        { "Alt-click", alt, false, false, true, 1, true },
        { "Alt-drag", alt, true, false, true, 0, true },
        { "Shift+Alt-click", shiftAlt, false, false, true, 0, false },
        { "plain click", {}, false, false, true, 0, false },
        { "double-click", {}, false, true, true, 1, true },
        { "double-click while disabled", {}, false, true, false, 0, false },
    };
    for (const auto& row : rows)
    {
        resets = 0;
        setParameter ("cab1Vol", -20.0f);
        knob.setEnabled (row.enabled);
        Mouse mouse (knob);
        if (row.doubleClick)
        {
            mouse.doubleClick (centreOf (knob));
        }
        else
        {
            mouse.down (centreOf (knob), row.mods);
            if (row.move)
                mouse.dragBy (0.0f, -5.0f, row.mods);
            mouse.up (row.mods);
        }
        knob.setEnabled (true);
        EXPECT_EQ (resets, row.resets) << row.name;
        // For Alt-drag the final value is left open, as the drag may move it on after the reset;
        // only the hook count is checked.
        if (row.valueReset && ! row.move)
            EXPECT_NEAR (raw ("cab1Vol"), defaultVol, 1.0e-4) << row.name;
        if (! row.valueReset)
            EXPECT_NEAR (raw ("cab1Vol"), -20.0f, 1.0e-4) << row.name;
    }
}

// A slider tells nobody when it is set to the value it already has, so resending needs more than a
// plain setValue(). The rows put the value at both ends and in the middle, where a detour to a
// neighbouring value has different room. With a single value in the range there is nowhere to go
// and no notification follows.
TEST (InteractiveSlider, ResendValueReachesListenersEverywhereInTheRange)
{
    struct Row { const char* name; double minimum, maximum, interval, value; int notifications; };
    const Row rows[] = {
        { "top of a 0..2 range in 0.001 steps", 0.0, 2.0, 0.001, 2.0, 1 },
        { "top of a 0..1 range in 0.01 steps", 0.0, 1.0, 0.01, 1.0, 1 },
        { "bottom of a stepped range", -12.0, 12.0, 0.1, -12.0, 1 },
        { "middle of a continuous range", -60.0, 10.0, 0.0, -20.0, 1 },
        { "range of a single value", 1.0, 1.0, 0.0, 1.0, 0 },
    };
    for (const auto& row : rows)
    {
        vik::InteractiveSlider slider;
        slider.setRange (row.minimum, row.maximum, row.interval);
        slider.setValue (row.value, juce::dontSendNotification);
        int notifications = 0;
        slider.onValueChange = [&] { ++notifications; };
        slider.resendValue();
        EXPECT_EQ (notifications, row.notifications) << row.name;
        EXPECT_DOUBLE_EQ (slider.getValue(), row.value) << row.name;
    }
}

TEST (StripButtons, BackgroundColours)
{
    EXPECT_EQ (vik::stripButtonColour (0.0f, false), juce::Colour (0xFF383838));
    EXPECT_EQ (vik::stripButtonColour (1.0f, false), juce::Colour (0xFF4C4C4C));
    EXPECT_EQ (vik::stripButtonColour (0.0f, true), juce::Colour (0xFF545454));
    EXPECT_EQ (vik::stripButtonColour (1.0f, true), juce::Colour (0xFF545454));
}

TEST (StripButtons, TextsFollowTheirParameters)
{
    TonvikAudioProcessor processor;
    auto& tree = processor.apvts;
    vik::PhaseFlipButton phase (tree, "cab1PhaseFlip"), missingPhase (tree, "noSuchParameter");
    vik::OnOffButton power (tree, "cab1On"), missingPower (tree, "noSuchParameter");
    for (auto* b : std::initializer_list<juce::Button*> { &phase, &missingPhase, &power, &missingPower })
        b->setSize (40, 40);

    const auto centreColour = [] (juce::Button& b)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        b.paintEntireComponent (g, true);
        // The brightest pixel is a text pixel.
        juce::Colour brightest (0xFF383838);
        // The search starts from the plain background colour, so a button without text ends up
        // neither white nor red and fails both checks.
        for (int y = 10; y < 30; ++y)
            for (int x = 5; x < 35; ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > brightest.getPerceivedBrightness())
                    brightest = image.getPixelAt (x, y);
        return brightest;
    };
    const auto isWhiteish = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; };
    const auto isReddish = [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 80; };

    tree.getParameter ("cab1PhaseFlip")->setValueNotifyingHost (0.0f);
    tree.getParameter ("cab1On")->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (isWhiteish (centreColour (phase)));
    EXPECT_TRUE (isWhiteish (centreColour (power)));
    // With no such parameter each button falls back to one state: phase shows white as when not
    // flipped, power shows red as when off.
    EXPECT_TRUE (isWhiteish (centreColour (missingPhase)));
    EXPECT_TRUE (isReddish (centreColour (missingPower)));

    tree.getParameter ("cab1PhaseFlip")->setValueNotifyingHost (1.0f);
    tree.getParameter ("cab1On")->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (isReddish (centreColour (phase)));
    EXPECT_TRUE (isReddish (centreColour (power)));
}

TEST (StripButtons, PressFlashRisesAndFalls)
{
    struct Row { juce::uint32 ms; float level; };
    // The flash rises for 60 ms and falls for 260: at 190 ms, 130 of the 260 have passed, which
    // leaves 0.5.
    for (const auto& row : { Row { 0, 0.0f }, Row { 30, 0.5f }, Row { 60, 1.0f }, Row { 190, 0.5f }, Row { 320, 0.0f }, Row { 5000, 0.0f } })
        EXPECT_NEAR (vik::CabIconButton::pressFlashLevel (row.ms), row.level, 1.0e-4) << row.ms;

    juce::uint32 now = 1000;
    vik::CabIconButton button (0);
    button.clock = [&] { return now; };
    button.setSize (40, 40);
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    button.pressStampMs = 1000;
    // 319 ms after the press the flash is still running, so painting keeps the stamp. At 320 ms
    // the paint itself clears it to 0.
    now = 1319;
    {
        juce::Graphics g (image);
        button.paintEntireComponent (g, true);
    }
    EXPECT_EQ (button.pressStampMs, 1000u);
    now = 1320;
    {
        juce::Graphics g (image);
        button.paintEntireComponent (g, true);
    }
    EXPECT_EQ (button.pressStampMs, 0u);
}

TEST (StripButtons, RandoGlyphHasItsDesignedProportions)
{
    const auto bounds = vik::randoGlyph().getBounds();
    EXPECT_NEAR (bounds.getRight(), 92.75f, 0.01f);
    EXPECT_NEAR (bounds.getHeight(), 99.5f, 0.6f);
    EXPECT_GT (bounds.getWidth(), 85.0f);
    EXPECT_TRUE (vik::randoGlyph().contains (40.66f, 50.0f)) << "the bands cross at the centre";
}
