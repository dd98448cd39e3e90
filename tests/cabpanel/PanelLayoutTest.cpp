/*
 * Pins the panel's geometry at 992 x 576, the drag extents of its controls and the blend readout.
 * Geometry is compared with literal rectangles, so moving a control on purpose means changing the
 * numbers here as well. The readout is tested twice: through parameters and a tick on the whole
 * panel, and directly through the text function for rounding.
 */
#include "PanelFixture.h"

using namespace tonvik::test;

namespace
{
struct ExpectedBounds
{
    const char* name;
    juce::Component* component;
    juce::Rectangle<int> bounds;
};
} // namespace

TEST_F (PanelFixture, ChildrenSitAtTheirPlacesAt992x576)
{
    auto a = access();
    const auto labelOf = [] (juce::Slider& knob) -> juce::Component& {
        // Each knob's caption is the label directly under it.
        for (auto* c : knob.getParentComponent()->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (c);
                label != nullptr && label->getY() == knob.getBottom() && label->getBounds().getCentreX() == knob.getBounds().getCentreX())
                return *label;
        // If no label fits, the knob itself is returned, so the table reports wrong bounds instead
        // of following a null pointer.
        return knob;
    };

    // Panel coordinates. Cab 2's strip is cab 1's moved right by 516, for example 44 to 560 and
    // 108 to 624. A knob's caption is 16 pixels wider on each side and starts at the knob's bottom
    // edge: 108 - 16 = 92 and 80 + 64 = 144.
    const ExpectedBounds table[] = {
        { "cab1Selector", &a.selector (1), { 44, 24, 384, 40 } },
        { "cab2Selector", &a.selector (2), { 560, 24, 384, 40 } },
        { "randoButton", &a.randoButton(), { 445, 24, 40, 40 } },
        { "alignButton", &a.alignButton(), { 503, 24, 40, 40 } },
        { "cab1VolKnob", &a.volKnob (1), { 108, 80, 64, 64 } },
        { "cab1DelayKnob", &a.delayKnob (1), { 300, 80, 64, 64 } },
        { "cab2VolKnob", &a.volKnob (2), { 624, 80, 64, 64 } },
        { "cab2DelayKnob", &a.delayKnob (2), { 816, 80, 64, 64 } },
        { "cab1VolLabel", &labelOf (a.volKnob (1)), { 92, 144, 96, 16 } },
        { "cab1DelayLabel", &labelOf (a.delayKnob (1)), { 284, 144, 96, 16 } },
        { "cab2VolLabel", &labelOf (a.volKnob (2)), { 608, 144, 96, 16 } },
        { "cab2DelayLabel", &labelOf (a.delayKnob (2)), { 800, 144, 96, 16 } },
        { "blendSlider", &a.blendSlider(), { 392, 95, 204, 34 } },
        { "blendLabel", &a.blendLabel(), { 398, 123, 192, 24 } },
        { "roomSlider", &a.roomSlider(), { 392, 157, 204, 34 } },
        { "roomLabel", &a.roomLabel(), { 398, 185, 192, 24 } },
        { "eqButton", &a.eqButton(), { 89, 184, 115, 40 } },
        { "unmudButton", &a.unmudButton(), { 740, 184, 159, 40 } },
        { "eqCard", &a.eqCard(), { 44, 236, 900, 308 } },
    };
    for (const auto& row : table)
        EXPECT_EQ (row.component->getBounds(), row.bounds) << row.name;

    // ON and PH buttons: found by their kind, in strip order.
    std::vector<juce::Rectangle<int>> onButtons, phaseButtons;
    // Comparing whole vectors checks the number of buttons and their child order as well as their
    // places: cab 1's must come before cab 2's.
    for (auto* c : view->getChildren())
    {
        if (dynamic_cast<vik::OnOffButton*> (c) != nullptr)
            onButtons.push_back (c->getBounds());
        if (dynamic_cast<vik::PhaseFlipButton*> (c) != nullptr)
            phaseButtons.push_back (c->getBounds());
    }
    EXPECT_EQ (onButtons, (std::vector<juce::Rectangle<int>> { { 188, 92, 40, 40 }, { 704, 92, 40, 40 } }));
    EXPECT_EQ (phaseButtons, (std::vector<juce::Rectangle<int>> { { 244, 92, 40, 40 }, { 760, 92, 40, 40 } }));

    // Selector parts and the EQ card's columns (card coordinates).
    auto& selector = a.selector (1);
    // The parts fill the selector's width without gaps: 32 + 320 + 32 = 384.
    EXPECT_EQ (selector.prevButton.getBounds(), juce::Rectangle<int> (0, 0, 32, 40));
    EXPECT_EQ (selector.combo.getBounds(), juce::Rectangle<int> (32, 0, 320, 40));
    EXPECT_EQ (selector.nextButton.getBounds(), juce::Rectangle<int> (352, 0, 32, 40));

    auto& card = a.eqCard();
    // Stops the test before the loop could index past a shorter list.
    ASSERT_EQ (card.sliders.size(), 11);
    for (int i = 0; i < 11; ++i)
    {
        // Column centres are 77 apart around column 5, which sits at panel x 494; subtracting the
        // card's left edge of 44 gives 450, the middle of the 900-wide card. Column 0 is centred
        // at 494 - 385 - 44 = 65, so its fader starts at 41 and its caption at 9.
        const auto x = 494 + 77 * (i - 5) - 44;
        EXPECT_EQ (card.sliders[i]->getBounds(), juce::Rectangle<int> (x - 24, 0, 48, 246)) << "fader " << i;
        EXPECT_EQ (card.captionLabels[i]->getBounds(), juce::Rectangle<int> (x - 56, 253, 112, 16)) << "caption " << i;
    }
}

TEST_F (PanelFixture, DragExtentsFollowTheControl)
{
    auto a = access();
    struct Row { const char* name; vik::InteractiveSlider* slider; int normal, withShift; };
    // Shift multiplies the extent by 8 (500 to 4000, 425 to 3400), except for DELAY, where it
    // halves 2200 to 1100.
    const Row rows[] = {
        { "VOL", &a.volKnob (1), 500, 4000 },   { "DELAY", &a.delayKnob (2), 2200, 1100 },
        { "blend", &a.blendSlider(), 425, 3400 }, { "room", &a.roomSlider(), 425, 3400 },
        { "EQ fader", a.eqCard().sliders[3], 500, 4000 },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (row.slider->dragExtent.normal, row.normal) << row.name;
        EXPECT_EQ (row.slider->dragExtent.withShift, row.withShift) << row.name;
    }
}

TEST_F (PanelFixture, NoControlCarriesTheAaxTagOutsideAax)
{
    // A named std::function lets the lambda call itself for the children; it captures by reference
    // and is used only inside this test.
    std::function<void (juce::Component&)> check = [&] (juce::Component& c)
    {
        EXPECT_FALSE (c.getProperties().contains ("zlmAaxAutomationParameter")) << c.getName();
        for (auto* child : c.getChildren())
            check (*child);
    };
    check (*view);
}

TEST_F (PanelFixture, BlendReadoutFollowsBlendAndCabPower)
{
    struct Row
    {
        float blend;
        bool cab1On, cab2On;
        const char* text;
        double shown;
        bool enabled, left, right;
    };
    // The left figure is cab 1's share, one minus the blend: 0.47 reads 53% and 47%. A blend of 0
    // with both cabs on collapses to a single 100% but leaves the slider enabled. With one cab on,
    // the slider is forced to that cab's end, 0 or 1; with both off it rests at 0.5. In these
    // three cases it is disabled.
    const Row rows[] = {
        { 0.5f, true, true, "50% | 50%", 0.5, true, true, true },
        { 0.47f, true, true, "53% | 47%", 0.47, true, true, true },
        { 0.25f, true, true, "75% | 25%", 0.25, true, true, true },
        { 0.99f, true, true, "1% | 99%", 0.99, true, true, true },
        { 0.0f, true, true, "100%", 0.0, true, true, false },
        { 0.4f, true, false, "100%", 0.0, false, true, false },
        { 0.4f, false, true, "100%", 1.0, false, false, true },
        { 0.4f, false, false, "50% | 50%", 0.5, false, true, true },
    };

    auto a = access();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.blend) + (row.cab1On ? " cab1 on" : " cab1 off") + (row.cab2On ? " cab2 on" : " cab2 off"));
        // Each row turns both cabs on, sets the blend and only then applies the power states, so
        // the forced slider of the row before has no part in the result.
        setParameter ("cab1On", 1.0f);
        setParameter ("cab2On", 1.0f);
        setParameter ("cabBlend", row.blend);
        setParameter ("cab1On", row.cab1On ? 1.0f : 0.0f);
        setParameter ("cab2On", row.cab2On ? 1.0f : 0.0f);
        // The timer is stopped, so this tick gives the view its chance to refresh before the
        // checks.
        tickOnce();

        EXPECT_EQ (a.blendLabel().getText(), juce::String (row.text));
        EXPECT_NEAR (a.blendSlider().getValue(), row.shown, 1.0e-6);
        EXPECT_EQ (a.blendSlider().isEnabled(), row.enabled);
        EXPECT_EQ (a.blendLabel().leftActive, row.left);
        EXPECT_EQ (a.blendLabel().rightActive, row.right);
        // Rows with a cab off matter most here: the slider shows 0, 1 or 0.5 while the parameter
        // must stay at 0.4.
        EXPECT_NEAR (raw ("cabBlend"), row.blend, 1.0e-6) << "a forced slider never writes the parameter";
    }
}

TEST_F (PanelFixture, BlendReadoutTextRounds)
{
    struct Row { float blend; const char* text; };
    // The last value is just under 0.99: cutting off 98.999995 would show 98%, so the text has to
    // round.
    for (const auto& row : { Row { 0.5f, "50% | 50%" }, Row { 0.47f, "53% | 47%" }, Row { 0.93f, "7% | 93%" },
                             Row { 0.99f, "1% | 99%" }, Row { 0.98999995f, "1% | 99%" } })
        EXPECT_EQ (vik::blendReadoutText (row.blend, true, true), juce::String (row.text)) << row.blend;
    // With a single cab on, the blend value has no influence on the text.
    EXPECT_EQ (vik::blendReadoutText (0.3f, false, true), "100%");
}
