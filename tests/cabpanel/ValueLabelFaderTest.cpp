/*
 * Checks the label that shows a caption at rest and the slider's value while it is used. The fader
 * wraps the slider's callbacks: a drag start shows the value, the drag end starts the hold time,
 * and ticks move the fades on until the caption is back. The tests call those callbacks directly
 * and set the clock by hand, so each fade can be checked at an exact millisecond.
 */
#include "cabpanel/ValueLabelFader.h"

#include <gtest/gtest.h>

namespace
{
struct FaderBench : ::testing::Test
{
    FaderBench()
    {
        slider.setRange (0.0, 10.0, 0.0);
        fader = std::make_unique<vik::ValueLabelFader> (slider, label, [this] { return juce::String (slider.getValue(), 1); },
                                                        vik::ValueLabelFader::Mode::captionAtRest, "VOL", 2500.0, 250.0);
        fader->clock = [this] { return now; };
    }

    void at (juce::uint32 t)
    {
        // The clock and the tick argument move together, as the fader gets time from both.
        now = t;
        fader->tick (t);
    }
    float alpha() const { return label.getAlpha(); }

    juce::uint32 now = 10000;
    juce::Slider slider;
    juce::Label label;
    // Declared last, so it is destroyed first, while the slider and label it refers to still
    // exist.
    std::unique_ptr<vik::ValueLabelFader> fader;
};
} // namespace

TEST_F (FaderBench, AClickFadesTheValueInHoldsItAndFadesTheCaptionBack)
{
    EXPECT_EQ (label.getText(), "VOL");
    EXPECT_FLOAT_EQ (alpha(), 1.0f);

    slider.setValue (3.0, juce::dontSendNotification);
    const juce::uint32 t0 = 10000;
    now = t0;
    slider.onDragStart();
    EXPECT_EQ (label.getText(), "3.0");
    EXPECT_FLOAT_EQ (alpha(), 0.0f);
    now = t0 + 10;
    slider.onDragEnd();

    // Fade-in takes 50 ms from the press at 0. The release at 10 starts the 2500 ms hold, so the
    // fade-out begins at 2510 and is half done at 2635. At 2760 the text changes to the caption
    // while invisible, and this fades in until 3010, where state 1 is rest.
    struct Step { juce::uint32 t; float alpha; int state; const char* text; };
    const Step steps[] = {
        { t0 + 25, 0.5f, 4, "3.0" },    { t0 + 50, 1.0f, 4, "3.0" },   { t0 + 2509, 1.0f, 4, "3.0" },
        { t0 + 2510, 1.0f, 5, "3.0" },  { t0 + 2635, 0.5f, 5, "3.0" }, { t0 + 2760, 0.0f, 6, "VOL" },
        { t0 + 2885, 0.5f, 6, "VOL" },  { t0 + 3010, 1.0f, 1, "VOL" },
    };
    for (const auto& step : steps)
    {
        at (step.t);
        EXPECT_NEAR (alpha(), step.alpha, 0.01f) << step.t - t0;
        EXPECT_EQ (fader->state, step.state) << step.t - t0;
        EXPECT_EQ (label.getText(), juce::String (step.text)) << step.t - t0;
    }
    EXPECT_FALSE (fader->readoutActive);
}

TEST_F (FaderBench, ADragDuringTheFadeOutContinuesFromTheCurrentAlpha)
{
    now = 10000;
    slider.onDragStart();
    slider.onDragEnd();
    at (12500);
    at (12625); // half-way out
    const auto halfway = alpha();
    EXPECT_NEAR (halfway, 0.5f, 0.01f);

    now = 12625;
    slider.onDragStart();
    EXPECT_NEAR (alpha(), halfway, 0.01f) << "no jump to 0";
    EXPECT_EQ (fader->state, 2);
    // The fade-in keeps its speed of 1 per 50 ms: from 0.5 it needs just 25 ms.
    at (12650);
    EXPECT_NEAR (alpha(), 1.0f, 0.01f);
}

TEST_F (FaderBench, ValuesFollowOnlyWhileAReadoutIsActive)
{
    slider.setValue (4.0, juce::sendNotificationSync); // automation at rest
    EXPECT_EQ (label.getText(), "VOL");

    slider.onDragStart();
    slider.setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "5.0");

    fader->showText ("+0.250 ms");
    slider.setValue (6.0, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "+0.250 ms") << "automation never replaces a shown text";

    slider.onDragStart();
    EXPECT_EQ (label.getText(), "6.0") << "a drag does";
    EXPECT_TRUE (fader->overrideText.isEmpty());
}

TEST_F (FaderBench, ShowTextHoldsAndIgnoresEmptyText)
{
    fader->showText ({});
    EXPECT_FALSE (fader->readoutActive);
    EXPECT_EQ (label.getText(), "VOL");

    now = 20000;
    fader->showText ("+0.417 ms");
    // Without a drag the hold counts from the call itself, fade-in included: 20000 + 2500 = 22500.
    EXPECT_EQ (fader->state, 4);
    at (20050);
    EXPECT_NEAR (alpha(), 1.0f, 0.01f);
    at (22499);
    EXPECT_EQ (fader->state, 4);
    at (22500);
    EXPECT_EQ (fader->state, 5);
}

TEST (ValueLabelFader, ChainsAndRestoresTheSliderCallbacks)
{
    juce::Slider slider;
    juce::Label label;
    std::vector<juce::String> calls;
    slider.onValueChange = [&] { calls.push_back ("value"); };
    slider.onDragStart = [&] { calls.push_back ("start"); };
    slider.onDragEnd = [&] { calls.push_back ("end"); };

    {
        vik::ValueLabelFader fader (slider, label, {}, vik::ValueLabelFader::Mode::captionAtRest, "ROOM", 2500.0, 250.0);
        bool self = true, children = true;
        label.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
        slider.onDragStart();
        slider.onValueChange();
        slider.onDragEnd();
        EXPECT_EQ (calls, (std::vector<juce::String> { "start", "value", "end" }));
        EXPECT_EQ (label.getText(), "") << "an empty formatter gives an empty read-out";
    }

    // The fader is gone by now. Its destructor must have put the first callbacks back, or these
    // calls would run into a destroyed object.
    calls.clear();
    slider.onDragStart();
    slider.onValueChange();
    slider.onDragEnd();
    EXPECT_EQ (calls, (std::vector<juce::String> { "start", "value", "end" }));
}

TEST (ValueLabelFader, KeepsChainingWhenItsLabelIsGone)
{
    juce::Slider slider;
    auto label = std::make_unique<juce::Label>();
    int starts = 0;
    slider.onDragStart = [&] { ++starts; };
    vik::ValueLabelFader fader (slider, *label, {}, vik::ValueLabelFader::Mode::captionAtRest, "DELAY", 2500.0, 250.0);
    // The slider callbacks still lead through the fader, which must notice the missing label and
    // go on to the earlier onDragStart.
    label.reset();
    slider.onDragStart();
    fader.tick (123);
    fader.showText ("x");
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (fader.getLabel(), nullptr);
}
