/*
 * Tests the EQ card's faders, captions and glow on a real panel and processor. The column index
 * ties a fader to its group: columns 1 and 9 answer to the EQ bypass here, column 10 to the UNMUD
 * switch. Input goes in through the Mouse helper or the slider callbacks, and results are read
 * back as raw parameter values, gesture counts, label texts and pixels.
 */
#include "PanelFixture.h"

using namespace tonvik::test;

TEST_F (PanelFixture, GrabbingAFaderSwitchesItsGroupOnInTheSameGesture)
{
    auto a = access();
    auto& card = a.eqCard();
    GestureCounter gestures (processor);

    struct Row
    {
        const char* name;
        int column;
        const char* switchId;
        float before;
        float after;
        int switchGestures;
    };
    // The two switches have opposite senses: cabEqBypass is 0 when its group is on, unmudOn is 1.
    // A group that is already on must produce no gesture on its switch.
    const Row rows[] = {
        { "60 Hz while bypassed", 1, "cabEqBypass", 1.0f, 0.0f, 1 },
        { "60 Hz while on", 1, "cabEqBypass", 0.0f, 0.0f, 0 },
        { "UNMUD while off", 10, "unmudOn", 0.0f, 1.0f, 1 },
        { "UNMUD while on", 10, "unmudOn", 1.0f, 1.0f, 0 },
    };
    for (const auto& row : rows)
    {
        setParameter (row.switchId, row.before);
        gestures.begins.clear();
        gestures.ends.clear();

        auto& fader = *card.sliders[row.column];
        Mouse mouse (fader);
        mouse.down (centreOf (fader));
        // Checked before the drag, so the press alone has to switch the group on.
        EXPECT_FLOAT_EQ (raw (row.switchId), row.after) << row.name;
        mouse.dragBy (0.0f, -20.0f);
        mouse.up();

        EXPECT_EQ (gestures.begins[row.switchId], row.switchGestures) << row.name;
        EXPECT_EQ (gestures.ends[row.switchId], row.switchGestures) << row.name;
        // Covers the fader's own parameter too: whatever the press began must have ended by the
        // release.
        EXPECT_EQ (gestures.openGestures(), 0) << row.name;
    }
}

TEST_F (PanelFixture, DoubleClickResetsAFaderAndSwitchesTheEqOn)
{
    auto a = access();
    auto& lpf = *a.eqCard().sliders[9];
    // Starts bypassed and away from the default, so both effects of the double-click are visible.
    setParameter ("cabEqBypass", 1.0f);
    setParameter ("cabEqLPF", 5000.0f);
    const auto* param = processor.apvts.getParameter ("cabEqLPF");
    const auto defaultLpf = param->convertFrom0to1 (param->getDefaultValue());

    Mouse (lpf).doubleClick (centreOf (lpf));
    EXPECT_NEAR (raw ("cabEqLPF"), defaultLpf, 0.5f);
    EXPECT_FLOAT_EQ (raw ("cabEqBypass"), 0.0f);

    setParameter ("eq60", 3.0f);
    auto& band = *a.eqCard().sliders[1];
    Mouse mouse (band);
    mouse.down (centreOf (band), shiftAlt);
    mouse.up (shiftAlt);
    EXPECT_FLOAT_EQ (raw ("eq60"), 3.0f) << "Shift+Alt does not reset";
}

TEST_F (PanelFixture, FaderReadoutsUseTheParameterTexts)
{
    auto a = access();
    auto& card = a.eqCard();
    struct Row { int column; const char* id; float value; const char* text; };
    const Row rows[] = {
        { 0, "cabEqHPF", 0.0f, "Off" },
        { 1, "eq60", 3.5f, "3.50 dB" },
        { 10, "unmudThresh", -6.0f, "-6.00 dB" },
    };
    for (const auto& row : rows)
    {
        auto* param = processor.apvts.getParameter (row.id);
        // The HPF row takes the bottom of the parameter's range, where its text reads Off, and
        // ignores the table's value.
        const auto value = row.column == 0 ? param->convertFrom0to1 (0.0f) : row.value;
        setParameter (row.id, value);
        // Calling the drag callbacks directly puts the value into the caption without a mouse; the
        // matching end call closes the drag before the next row.
        card.sliders[row.column]->onDragStart();
        EXPECT_EQ (card.captionLabels[row.column]->getText(), juce::String (row.text)) << row.id;
        card.sliders[row.column]->onDragEnd();
    }
}

TEST_F (PanelFixture, CaptionsAreHiddenWhileTheirGroupIsOff)
{
    auto a = access();
    auto& card = a.eqCard();
    // Default state: EQ bypassed and UNMUD off.
    EXPECT_FALSE (card.eqOn);
    EXPECT_FALSE (card.unmudOn);
    for (auto* label : card.captionLabels)
    {
        // Hidden means a fully transparent text colour here, not an invisible component.
        EXPECT_EQ (label->findColour (juce::Label::textColourId).getAlpha(), 0) << label->getText();
        EXPECT_TRUE ((bool) label->getProperties()["zlmKeepFont"]);
    }
}

TEST (EqCard, GlowRingsGrowOutwards)
{
    // The inner scope ends the drawing context before the pixels are read. The rectangle spans 25
    // to 35, so a 6 px glow reaches out to 19: x = 20 is painted and x = 17 is not.
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    {
        juce::Graphics g (image);
        vik::CabView::EqCard::drawGlow (g, juce::Colours::red, { 25.0f, 25.0f, 10.0f, 10.0f }, 1.0f, 6.0f);
    }
    EXPECT_EQ (image.getPixelAt (30, 30).getAlpha(), 255) << "the innermost ring is at full alpha";
    EXPECT_GT (image.getPixelAt (20, 30).getAlpha(), 0) << "the outermost ring reaches 6 px out";
    EXPECT_EQ (image.getPixelAt (17, 30).getAlpha(), 0);
}
