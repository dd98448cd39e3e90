/*
 * Destroys a cab panel while a volume knob and an EQ fader are both held down, and checks that
 * both host gestures still end once and that the hover-fade count returns to its starting value.
 */
#include "PanelFixture.h"

#include "ui/HoverFadeRegistry.h"

#include <thread>

using namespace tonvik::test;

TEST (CabViewTeardown, ClosingDuringADragEndsTheGestureAndLeavesNothingBehind)
{
    TonvikAudioProcessor processor;
    GestureCounter gestures (processor);
    // Counted before the view exists, so the last check compares with this process's own state and
    // needs no fixed number.
    const auto entriesBefore = HoverFadeRegistry::getNumEntries();

    {
        vik::CabView view (processor);
        view.setBounds (0, 0, 992, 576);
        vik::CabViewTestAccess access (view);

        // Neither mouse is released with up(); both gestures must be closed by the end of this
        // scope.
        Mouse knob (access.volKnob (1));
        knob.down ({ 32.0f, 32.0f });
        knob.dragBy (0.0f, -30.0f);

        auto& fader = *access.eqCard().sliders[4];
        Mouse eqFader (fader);
        eqFader.down ({ 24.0f, 100.0f });
        eqFader.dragBy (0.0f, -30.0f);

        EXPECT_EQ (gestures.openGestures(), 2) << "cab1Vol and eq500 (the EQ switch-on is closed)";
        EXPECT_GT (HoverFadeRegistry::getNumEntries(), entriesBefore);
        EXPECT_TRUE (view.isTimerRunning());
    }

    EXPECT_EQ (gestures.begins["cab1Vol"], 1);
    EXPECT_EQ (gestures.ends["cab1Vol"], 1);
    EXPECT_EQ (gestures.begins["eq500"], 1);
    EXPECT_EQ (gestures.ends["eq500"], 1);
    EXPECT_EQ (gestures.openGestures(), 0);
    EXPECT_EQ (HoverFadeRegistry::getNumEntries(), entriesBefore);

    // Nothing listens any more: parameter changes from a thread touch no freed panel.
    std::thread host ([&]
    {
        for (auto* id : { "cabEqBypass", "unmudOn", "cab1On", "cab2On", "cabBlend" })
            processor.apvts.getParameter (id)->setValueNotifyingHost (0.3f);
    });
    host.join();
}
