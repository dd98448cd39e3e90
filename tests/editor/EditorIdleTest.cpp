#include "XTestInput.h"
#include "cabpanel/PanelFixture.h"
#include "editor/EditorTestSupport.h"
#include "ui/HoverFadeRegistry.h"
#include "ui/RescaleSurface.h"
#include "ui/ScaleMenu.h"

#include <thread>

namespace juce
{
// The message loop's own step: handles what is waiting (a message, window events) and
// reports whether there was anything.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** Runs the message loop for `ms` and counts the times it found something to handle. */
int countMessageThreadWakeUps (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    int count = 0;
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (juce::dispatchNextMessageOnSystemQueue (true))
            ++count;
        else
            juce::Thread::sleep (1);
    }
    return count;
}

struct IdlePaintProbe : juce::Component
{
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

/** The editor as a host shows it, in a window of its own on the test's X server. */
struct IdleEditorFixture : tonvik::test::EditorFixture
{
    void SetUp() override
    {
        savedProbe = HoverFadeRegistry::mouseProbe();
        // The mouse rests outside the window, as it does for an editor nobody touches.
        juce::Desktop::setMousePosition ({ 1270, 1015 });
        host.reset (processor->createEditor());
        host->setTopLeftPosition (0, 0);
        host->addToDesktop (0);
        host->setVisible (true);
    }

    void TearDown() override
    {
        HoverFadeRegistry::mouseProbe() = savedProbe;
        host.reset();
        EditorFixture::TearDown();
    }

    TonvikAudioProcessorEditor& main()
    {
        return dynamic_cast<TonvikAudioProcessorEditor&> (dynamic_cast<zlmRescale::Editor&> (*host).getMainEditor());
    }

    /** The components under the window whose timers tick faster than `ms`. */
    std::vector<std::string> fastTimers (int ms)
    {
        std::vector<std::string> found;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            if (auto* t = dynamic_cast<juce::Timer*> (&c); t != nullptr && t->isTimerRunning() && t->getTimerInterval() < ms)
                found.push_back (typeid (c).name() + (" " + std::to_string (t->getTimerInterval())));
            for (auto* child : c.getChildren())
                visit (*child);
        };
        visit (*host);
        for (auto* poller : { &main().rtAsync, &processor->rtAsync })
            if (poller->isTimerRunning() && poller->getTimerInterval() < ms)
                found.push_back ("poller " + std::to_string (poller->getTimerInterval()));
        return found;
    }

    /** The framework's tooltip windows in the editor or on the desktop: each polls the pointer
        on a timer of its own, which the timers above cannot see. */
    int frameworkTooltipWindows()
    {
        int count = 0;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            count += dynamic_cast<juce::TooltipWindow*> (&c) != nullptr ? 1 : 0;
            for (auto* child : c.getChildren())
                visit (*child);
        };
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            visit (*desktop.getComponent (i));
        return count;
    }

    // The editor's own slow timers (about 30 wake-ups a second), with room to spare.
    static constexpr int idleWakeUpsPerSecond = 60;

    // An idle editor settles within half a second on a quiet machine (its fades are 250 ms and
    // the pollers sleep after one quiet tick); the bounds only tell a timer that never stops,
    // or a change that never arrives, from a machine many times slower than that.
#if defined(__SANITIZE_THREAD__)
    static constexpr int settleLimitMs = 60000;
    static constexpr int reachLimitMs = 60000;
#else
    static constexpr int settleLimitMs = 30000;
    static constexpr int reachLimitMs = 30000; // a change reaching the panel, LED fade included
#endif
    bool settles() { return tonvik::test::pumpMessagesUntil ([this] { return fastTimers (100).empty(); }, settleLimitMs); }

    std::unique_ptr<juce::AudioProcessorEditor> host;
    HoverFadeRegistry::MouseProbe savedProbe;
};

TEST_F (IdleEditorFixture, AnIdleEditorRunsNoFrameTimersAndAsksForItsVisibilityRarely)
{
    ASSERT_TRUE (host->isShowing());
    const auto settled = settles();
    EXPECT_TRUE (settled);
    for (const auto& t : fastTimers (100))
        ADD_FAILURE() << "still ticking: " << t;

    // The framework's tooltip window polls the mouse while it lives: the editor has none, and
    // its own tooltips wait for no delay while nothing moves.
    for (auto* child : main().getChildren())
        EXPECT_EQ (dynamic_cast<juce::TooltipWindow*> (child), nullptr);
    EXPECT_FALSE (main().tooltips.isWaiting());
    EXPECT_FALSE (main().rtAsync.isAwake()) << "the editor's poller sleeps while nothing is asked";

    // The resting panel polls, and asks the X server whether it is on screen about once a second.
    int checks = 0;
    HoverFadeRegistry::mouseProbe().isOnScreen = [&checks] (juce::Component& c) { ++checks; return c.isShowing(); };
    tonvik::test::pumpMessagesFor (2000);
    EXPECT_LE (checks, 2000 / vik::CabView::idleVisibilityCheckMs + 2);
    EXPECT_GE (main().cabView->getTimerInterval(), vik::CabView::idlePollMs);

    // Minimised or unmapped: the panel stops asking altogether, from its next tick on.
    host->setVisible (false);
    EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return ! main().cabView->isTimerRunning(); }, settleLimitMs));
    checks = 0;
    tonvik::test::pumpMessagesFor (600);
    EXPECT_EQ (checks, 0);
    EXPECT_FALSE (main().cabView->isTimerRunning());
}

TEST_F (IdleEditorFixture, APointerRestingOnTheEditorWakesNothingMoreAndTooltipsStillShow)
{
    tonvik::test::XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    ASSERT_TRUE (settles());
    tonvik::test::pumpMessagesFor (300);
    // Two seconds each, with room for what a loaded machine adds or takes from either count
    // (late timers come together); a poller of the pointer adds about 18 a second.
    const auto outside = countMessageThreadWakeUps (2000);

    // Onto the resize button (its tooltip comes from the scaling wrapper, around the main editor).
    auto& button = dynamic_cast<zlmRescale::Editor&> (*host).getSurface().getResizeButton();
    const auto centre = button.getScreenBounds().getCentre();
    auto& tips = main().tooltips;
    juce::uint32 fakeNow = 1000;
    tips.millisecondCounter = [&fakeNow] { return fakeNow; };
    input.moveTo (centre.x, centre.y);
    tonvik::test::pumpMessagesFor (1500);
    EXPECT_EQ (tips.getWindow(), nullptr) << "shown before the pointer rested for the delay";
    EXPECT_TRUE (tips.isWaiting());
    fakeNow += 700;
    EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&tips] { return tips.getTipShowing().isNotEmpty(); }, 5000));
    EXPECT_EQ (tips.getTipShowing(), "Interface size");
    ASSERT_NE (tips.getWindow(), nullptr);
    EXPECT_TRUE (tips.getWindow()->isVisible());
    EXPECT_TRUE (main().getLocalBounds().contains (tips.getWindow()->getBounds()));

    // Resting there, with the tip shown and the hover fades done: nothing polls the pointer.
    ASSERT_TRUE (settles());
    tonvik::test::pumpMessagesFor (300);
    EXPECT_FALSE (tips.isWaiting());
    EXPECT_EQ (fastTimers (150), std::vector<std::string>()) << "a timer polls while the pointer rests";
    EXPECT_EQ (frameworkTooltipWindows(), 0);
    EXPECT_LE (countMessageThreadWakeUps (2000), outside + 20);

    // Onto a part of the editor without a tooltip, then out of the window: no tip.
    const juce::Point<int> plainPoint (500, 600);
    auto* plainControl = main().getComponentAt (plainPoint);
    ASSERT_NE (plainControl, nullptr);
    ASSERT_EQ (dynamic_cast<juce::TooltipClient*> (plainControl), nullptr) << typeid (*plainControl).name();
    const auto plain = main().localPointToGlobal (plainPoint);
    input.moveTo (plain.x, plain.y);
    EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&tips] { return tips.getWindow() == nullptr; }, 2000));
    input.moveTo (centre.x, centre.y);
    EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&tips] { return tips.getWindow() != nullptr; }, 5000));
    input.moveTo (1270, 1015);
    EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&tips] { return tips.getWindow() == nullptr; }, 2000));
    EXPECT_FALSE (tips.isWaiting());
    tips.millisecondCounter = tonvik::systemMillisecondClock();
}

TEST_F (IdleEditorFixture, HostChangesStillReachTheSettledPanel)
{
    ASSERT_TRUE (settles());
    vik::CabViewTestAccess panel (*main().cabView);
    const auto eqOnAtStart = panel.eqButton().getToggleState();

    // From the audio thread: found by the panel's slow poll.
    std::thread automation ([this, eqOnAtStart] { setPlain ("cabEqBypass", eqOnAtStart ? 1.0f : 0.0f); });
    automation.join();
    EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return panel.eqButton().getToggleState() != eqOnAtStart; }, reachLimitMs));

    // On the message thread: the panel ticks every frame at once and settles again.
    ASSERT_TRUE (settles());
    setPlain ("cabEqBypass", eqOnAtStart ? 0.0f : 1.0f);
    EXPECT_EQ (main().cabView->getTimerInterval(), vik::CabView::frameTickMs);
    EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return panel.eqButton().getToggleState() == eqOnAtStart
                                                              && panel.eqLedLevel() == (eqOnAtStart ? 1.0f : 0.0f); }, reachLimitMs));
    EXPECT_TRUE (settles());

    // Hidden and shown again: the first paint catches up with a change made meanwhile.
    host->setVisible (false);
    tonvik::test::pumpMessagesUntil ([&] { return ! main().cabView->isTimerRunning(); }, settleLimitMs);
    std::thread hiddenChange ([this, eqOnAtStart] { setPlain ("cabEqBypass", eqOnAtStart ? 1.0f : 0.0f); });
    hiddenChange.join();
    host->setVisible (true);
    EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return panel.eqButton().getToggleState() != eqOnAtStart; }, reachLimitMs));
}

TEST_F (IdleEditorFixture, TheSettledWindowIsNotWokenEveryFrameYetPaintsAndServesFrameListeners)
{
    IdlePaintProbe probe;
    main().addAndMakeVisible (probe);
    probe.setBounds (0, 0, 8, 8);
    ASSERT_TRUE (settles());
    ASSERT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return probe.paints > 0; }, reachLimitMs));

    // Nothing to paint and nobody listening for frames: only the editor's slow timers wake
    // the message thread, not the window's frame clock (100 a second on this server).
    tonvik::test::pumpMessagesFor (1000);
    EXPECT_LE (countMessageThreadWakeUps (1000), idleWakeUpsPerSecond);

    // A repaint still reaches the screen within a few frames.
    const auto paintsBefore = probe.paints;
    probe.repaint();
    EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return probe.paints > paintsBefore; }, reachLimitMs));

    // A frame listener gets every frame while it lives, attached on the window or before it.
    for (const auto onWindowFirst : { true, false })
    {
        SCOPED_TRACE (onWindowFirst ? "attached on the window" : "attached, then put on the window");
        IdlePaintProbe listened;
        if (onWindowFirst)
            main().addAndMakeVisible (listened);
        tonvik::test::pumpMessagesFor (200);

        int frames = 0;
        {
            juce::VBlankAttachment attachment (&listened, [&frames] { ++frames; });
            if (! onWindowFirst)
                main().addAndMakeVisible (listened);
            EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return frames >= 10; }, reachLimitMs)) << frames;
        }
        main().removeChildComponent (&listened);
        tonvik::test::pumpMessagesFor (1000);
        EXPECT_LE (countMessageThreadWakeUps (1000), idleWakeUpsPerSecond);
    }

    main().removeChildComponent (&probe);
}

} // namespace
