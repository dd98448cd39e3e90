#include "cabpanel/PanelFixture.h"
#include "editor/EditorTestSupport.h"
#include "ui/HoverFadeRegistry.h"
#include "ui/RescaleSurface.h"

#include <thread>

namespace
{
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

    bool settles() { return tonvik::test::pumpMessagesUntil ([this] { return fastTimers (100).empty(); }, 5000); }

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

    // The framework's tooltip window polls the mouse while it lives: none while the mouse is elsewhere.
    for (auto* child : main().getChildren())
        EXPECT_EQ (dynamic_cast<juce::TooltipWindow*> (child), nullptr);

    int checks = 0;
    HoverFadeRegistry::mouseProbe().isOnScreen = [&checks] (juce::Component& c) { ++checks; return c.isShowing(); };
    tonvik::test::pumpMessagesFor (1000);
    EXPECT_LE (checks, 1000 / vik::CabView::idlePollMs + 2);

    // Minimised or unmapped: the panel stops asking altogether.
    host->setVisible (false);
    tonvik::test::pumpMessagesFor (300);
    checks = 0;
    tonvik::test::pumpMessagesFor (600);
    EXPECT_EQ (checks, 0);
    EXPECT_FALSE (main().cabView->isTimerRunning());
}

TEST_F (IdleEditorFixture, HostChangesStillReachTheSettledPanel)
{
    ASSERT_TRUE (settles());
    vik::CabViewTestAccess panel (*main().cabView);
    const auto eqOnAtStart = panel.eqButton().getToggleState();

    // From the audio thread: found by the slow poll.
    std::thread automation ([this, eqOnAtStart] { setPlain ("cabEqBypass", eqOnAtStart ? 1.0f : 0.0f); });
    automation.join();
    EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return panel.eqButton().getToggleState() != eqOnAtStart; }, 1000));

    // On the message thread: the panel ticks every frame at once and settles again.
    ASSERT_TRUE (settles());
    setPlain ("cabEqBypass", eqOnAtStart ? 0.0f : 1.0f);
    EXPECT_EQ (main().cabView->getTimerInterval(), vik::CabView::frameTickMs);
    EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return panel.eqButton().getToggleState() == eqOnAtStart
                                                              && panel.eqLedLevel() == (eqOnAtStart ? 1.0f : 0.0f); }, 2000));
    EXPECT_TRUE (settles());

    // Hidden and shown again: the first paint catches up with a change made meanwhile.
    host->setVisible (false);
    tonvik::test::pumpMessagesUntil ([&] { return ! main().cabView->isTimerRunning(); }, 1000);
    std::thread hiddenChange ([this, eqOnAtStart] { setPlain ("cabEqBypass", eqOnAtStart ? 1.0f : 0.0f); });
    hiddenChange.join();
    host->setVisible (true);
    EXPECT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return panel.eqButton().getToggleState() != eqOnAtStart; }, 2000));
}

} // namespace
