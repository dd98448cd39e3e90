/*
 * Steps two time-driven effects by hand: hover levels in a registry shared by the whole process,
 * and an overlay that flashes or holds at a given opacity. The hover tests put a fake mouse into
 * the registry, call tick with chosen durations and read the levels back. The overlay tests call
 * timerCallback themselves, so a number of ticks stands for a time at 60 per second. Because the
 * registry is static, the fixture must put the old mouse probe back, and entries of earlier tests
 * can still be present.
 */
#include "ui/EphemeralOverlay.h"
#include "ui/HoverFadeRegistry.h"
#include "ui/ModalTransitionHost.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
/** A desktop window with widgets inside, and a fake mouse for the registry. */
struct HoverFixture : ::testing::Test
{
    juce::Component window, inner, outside;
    // What the fake mouse answers for each widget; one that was not set counts as not hovered,
    // since the map adds it as false.
    std::map<juce::Component*, bool> over;
    // The flag from the registry's latest probe of each widget, which shows how the widget was
    // registered.
    std::map<juce::Component*, bool> lastIncludeChildren;
    HoverFadeRegistry::MouseProbe saved;

    void SetUp() override
    {
        saved = HoverFadeRegistry::mouseProbe();
        // The first function says whether the mouse is over a widget, the second whether a button
        // is down. The second answers no for every widget, so a press set by a test does not last
        // beyond a tick.
        HoverFadeRegistry::mouseProbe() = {
            [this] (juce::Component& c, bool children) { lastIncludeChildren[&c] = children; return over[&c]; },
            [] (juce::Component&) { return false; }
        };
        window.setBounds (0, 0, 200, 200);
        window.addAndMakeVisible (inner);
        inner.setBounds (10, 10, 50, 50);
        // Not a child of `window` but a desktop window of its own, so a tick for `window` must
        // pass it by.
        outside.setBounds (0, 0, 50, 50);
        outside.setVisible (true);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
        outside.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    }

    void TearDown() override { HoverFadeRegistry::mouseProbe() = saved; }

    // -1 stands for a widget without an entry, which keeps it apart from a registered one at level
    // 0.
    float level (juce::Component& c) { return HoverFadeRegistry::findLevel (&c).value_or (-1.0f); }
};

TEST_F (HoverFixture, LevelsFollowHoverLockAndPressAtFourPerSecond)
{
    EXPECT_FALSE (HoverFadeRegistry::findLevel (&inner).has_value());

    HoverFadeRegistry::registerComponent (&inner, false);
    HoverFadeRegistry::registerComponent (&inner, true); // the first entry stays
    over[&inner] = true;
    HoverFadeRegistry::tick (&window, 0.05);
    EXPECT_FALSE (lastIncludeChildren[&inner]);
    // 0.05 s at 4 per second is 0.2.
    EXPECT_NEAR (level (inner), 0.2f, 1e-6f);
    HoverFadeRegistry::tick (&window, 5.0); // capped at 0.1 s
    // 0.2 + 0.1 * 4 = 0.6. Without the cap, one long pause between ticks would finish the fade in
    // a single jump.
    EXPECT_NEAR (level (inner), 0.6f, 1e-6f);
    HoverFadeRegistry::tick (&window, 0.1);
    HoverFadeRegistry::tick (&window, 0.1);
    // 0.6 + 0.4 + 0.4 would be 1.4, so the level is held at 1.
    EXPECT_FLOAT_EQ (level (inner), 1.0f); // no overshoot

    over[&inner] = false;
    HoverFadeRegistry::setHoverLock (&inner, true);
    HoverFadeRegistry::tick (&window, 0.1);
    EXPECT_FLOAT_EQ (level (inner), 1.0f);

    // Disabled: falls to 0 even while locked and pressed.
    HoverFadeRegistry::setPressed (&inner, true);
    inner.setEnabled (false);
    // Each tick takes off 0.4, so the level goes 1.0, 0.6, 0.2, 0 and needs all three.
    for (int i = 0; i < 3; ++i)
        HoverFadeRegistry::tick (&window, 0.1);
    EXPECT_FLOAT_EQ (level (inner), 0.0f);

    // Re-enabled: the press was cleared (no button is down), the lock alone lights it again.
    inner.setEnabled (true);
    // With the lock off and the mouse away, only the press could raise the level. The probe
    // reports no button down, so the tick drops the press and the level stays at 0.
    HoverFadeRegistry::setHoverLock (&inner, false);
    HoverFadeRegistry::setPressed (&inner, true);
    HoverFadeRegistry::tick (&window, 0.1);
    EXPECT_FLOAT_EQ (level (inner), 0.0f);
}

TEST_F (HoverFixture, LockRegistersWithChildrenAndOtherOwnersDoNotMoveLevels)
{
    // The widget was not registered before; the lock adds it, with its children included in the
    // mouse test.
    HoverFadeRegistry::setHoverLock (&outside, true);
    HoverFadeRegistry::tick (&window, 0.1); // not inside the owner: untouched
    EXPECT_FLOAT_EQ (level (outside), 0.0f);
    HoverFadeRegistry::setHoverLock (&outside, false);
    over[&outside] = true;
    // The owner counts as inside itself, so this tick does move the level.
    HoverFadeRegistry::tick (&outside, 0.1);
    EXPECT_TRUE (lastIncludeChildren[&outside]);
    EXPECT_NEAR (level (outside), 0.4f, 1e-6f);
}

TEST_F (HoverFixture, DeletedWidgetsLeaveAtTheNextTick)
{
    HoverFadeRegistry::tick (&window, 0.016); // clears what earlier tests left
    // Counts are compared with this one because the registry may hold entries that are not from
    // this test.
    const auto before = HoverFadeRegistry::getNumEntries();
    {
        juce::Component temporary;
        window.addAndMakeVisible (temporary);
        HoverFadeRegistry::registerComponent (&temporary, false);
        EXPECT_EQ (HoverFadeRegistry::getNumEntries(), before + 1);
    }
    HoverFadeRegistry::tick (&window, 0.016);
    EXPECT_EQ (HoverFadeRegistry::getNumEntries(), before);
}

//==============================================================================
struct Trace
{
    std::vector<float> opacity;
    std::vector<bool> visible;
    int pulses = 0;
    int ticks = 0;
};

/** Ticks until the timer stops (or `limit`), recording each tick. */
Trace run (EphemeralOverlay& o, int limit = 400)
{
    Trace t;
    // Starts true so that a flash already at its peak when the run begins is counted at its first
    // fall.
    bool rising = true;
    for (int i = 0; i < limit && o.isTimerRunning(); ++i)
    {
        const auto before = o.getOpacity();
        o.timerCallback();
        ++t.ticks;
        t.opacity.push_back (o.getOpacity());
        t.visible.push_back (o.isVisible());
        // A pulse counts at the first drop after a rise; the drops that follow belong to the same
        // fade-out.
        if (rising && o.getOpacity() < before)
        {
            ++t.pulses;
            rising = false;
        }
        else if (o.getOpacity() > before)
            rising = true;
    }
    return t;
}

// The opacity as the component holds it, in 8 bits, which allows exact comparison: 0.4 * 255 =
// 102.
int alphaByte (const EphemeralOverlay& o) { return juce::roundToInt (o.getAlpha() * 255.0f); }

TEST (EphemeralOverlay, FlashUsesItsOwnPeakAndTimes)
{
    EphemeralOverlay o;
    EXPECT_FALSE (o.isVisible());
    o.showAndHold (0.8f, 250); // leaves 0.8 and 250 ms behind
    run (o);
    o.fadeOutAndHide (50);
    run (o);

    o.flash (0.4f, 60, 260, 2);
    EXPECT_TRUE (o.isVisible());
    int ticksToPeak = 0;
    // The limit of 100 ends the loop if the peak is never reached, and the check below then fails.
    while (o.getOpacity() < 0.4f - 1e-6f && ticksToPeak < 100)
    {
        o.timerCallback();
        ++ticksToPeak;
    }
    // 60 ms is 3.6 ticks, so the peak is reached on the fourth.
    EXPECT_EQ (ticksToPeak, 4); // 60 ms at 1/60 s per tick
    EXPECT_EQ (alphaByte (o), 102);

    const auto rest = run (o);
    EXPECT_EQ (rest.pulses, 2); // the running pulse and one more
    EXPECT_FALSE (o.isVisible());
    EXPECT_FALSE (o.isTimerRunning());
    // The 0.8 left by showAndHold must not come back in the second pulse.
    EXPECT_FLOAT_EQ (*std::max_element (rest.opacity.begin(), rest.opacity.end()), 0.4f);
}

TEST (EphemeralOverlay, PulseCountsAndTimingTable)
{
    struct Case { float peak; int in, out, count; int pulses; int ticks; };
    // Times become ticks of 1/60 s, rounded up: 260 ms is 15.6 and takes 16, 50 ms takes 3, 300 ms
    // takes 18. A count of 0 still gives one pulse.
    const Case cases[] = {
        { 0.4f, 60, 260, 0, 1, 4 + 16 },
        { 0.4f, 60, 260, 1, 1, 4 + 16 },
        { 0.4f, 60, 260, 2, 2, 2 * (4 + 16) },
        { 0.4f, 50, 300, 1, 1, 3 + 18 },
        { 0.5f, 0, 0, 1, 1, 2 }, // zero times take one tick each
    };
    for (const auto& c : cases)
    {
        EphemeralOverlay o;
        o.flash (c.peak, c.in, c.out, c.count);
        const auto t = run (o);
        EXPECT_EQ (t.pulses, c.pulses) << c.in << "/" << c.out << " x" << c.count;
        // 50 and 300 ms are whole numbers of ticks, where float rounding can cost one more, hence
        // the tolerance of 1.
        EXPECT_NEAR (t.ticks, c.ticks, 1) << c.in << "/" << c.out << " x" << c.count;
        EXPECT_FALSE (o.isVisible());
    }
}

TEST (EphemeralOverlay, HoldAndRelease)
{
    EphemeralOverlay o;
    o.showAndHold (0.8f, 250);
    const auto in = run (o);
    EXPECT_NEAR (in.ticks, 15, 1); // 250 ms, not the 50 ms default
    EXPECT_FLOAT_EQ (o.getOpacity(), 0.8f);
    EXPECT_TRUE (o.isVisible());
    // Holding needs no ticks: the timer stops at the peak and the overlay stays visible until
    // fadeOutAndHide.
    EXPECT_FALSE (o.isTimerRunning());

    o.fadeOutAndHide (250);
    EXPECT_TRUE (o.isTimerRunning());
    const auto out = run (o);
    EXPECT_NEAR (out.ticks, 15, 1);
    EXPECT_FALSE (o.isVisible());
    EXPECT_EQ (alphaByte (o), 0);

    // Hidden: hides at once without a timer.
    o.fadeOutAndHide (250);
    EXPECT_FALSE (o.isTimerRunning());
    EXPECT_FALSE (o.isVisible());
}

TEST (EphemeralOverlay, HoldDuringAFlashContinuesFromTheCurrentOpacity)
{
    EphemeralOverlay o;
    o.flash (0.4f, 60, 260, 1);
    // The first 4 ticks reach the peak and the other 4 are a quarter of the 16-tick fade-out.
    for (int i = 0; i < 8; ++i) // into the fade-out
        o.timerCallback();
    const auto from = o.getOpacity();
    ASSERT_GT (from, 0.0f);
    ASSERT_LT (from, 0.4f);
    o.showAndHold (0.8f, 250);
    o.timerCallback();
    // A restart from 0 would fall below `from`, and a jump to the new peak would exceed it by more
    // than 0.1.
    EXPECT_GT (o.getOpacity(), from);
    EXPECT_LT (o.getOpacity(), from + 0.1f);
    run (o);
    EXPECT_FLOAT_EQ (o.getOpacity(), 0.8f);
    EXPECT_TRUE (o.isVisible());
}
TEST (EphemeralOverlay, AFlashStaysBelowAnOpenDialog)
{
    juce::Component editor;
    editor.setSize (200, 100);
    EphemeralOverlay veil, flash;
    juce::Component button;
    editor.addAndMakeVisible (button);
    editor.addChildComponent (veil);
    editor.addChildComponent (flash);
    // These hosts live on the stack and are never closed here, since a closed host ends by
    // deleting itself.
    zelmora::ui::ModalTransitionHost lower (std::make_unique<juce::Component>()), upper (std::make_unique<juce::Component>());
    editor.addAndMakeVisible (lower);
    editor.addAndMakeVisible (upper);

    veil.showAndHold (0.8f, 250);
    flash.flash (0.4f, 60, 260, 1);
    // A reference to the live child list. JUCE paints children in index order, so a higher index
    // lies on top.
    const auto& children = editor.getChildren();
    EXPECT_LT (children.indexOf (&veil), children.indexOf (&lower));
    EXPECT_LT (children.indexOf (&flash), children.indexOf (&lower));
    EXPECT_LT (children.indexOf (&lower), children.indexOf (&upper)); // the dialogs keep their order
    EXPECT_GT (children.indexOf (&flash), children.indexOf (&button)); // and the flash covers the button
    editor.removeAllChildren();
}
} // namespace
