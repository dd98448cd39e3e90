/*
 * Stresses the end of an editor's life: many quick open and close cycles, a close with dialogs,
 * callouts and fades under way, and closes while another thread writes parameters. The processor
 * outlives each editor, so notifications can still be sent after a close; the tests pump the
 * message loop to let late ones arrive.
 */
#include "EditorTestSupport.h"

#include <thread>

namespace
{
using tonvik::test::EditorFixture;
using tonvik::test::pumpMessagesFor;

class EditorLifetime : public EditorFixture {};

/** A dialog host stand-in that records whether it was deleted. */
struct ProbeHost : juce::Component
{
    explicit ProbeHost (bool& deletedFlag) : deleted (deletedFlag) { setWantsKeyboardFocus (true); }
    ~ProbeHost() override { deleted = true; }
    // Refers to a flag in the test, which must outlive the host because it is read after the host
    // is gone.
    bool& deleted;
};

// Launches a callout and ties it to the editor by look and feel, listener and weak slot. The box
// is not owned by the caller: it deletes itself once dismissed, and the slot then reads null.
juce::CallOutBox& openCallout (TonvikAudioProcessorEditor& e, juce::WeakReference<juce::Component>& slot)
{
    auto content = std::make_unique<juce::Component>();
    content->setSize (160, 100);
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), { 300, 100, 10, 10 }, &e);
    box.setLookAndFeel (e.calloutLookAndFeel.get());
    box.addComponentListener (&e);
    slot = &box;
    return box;
}
} // namespace

TEST_F (EditorLifetime, OpenAndCloseTwoHundredTimes)
{
    // The periods 3, 5 and 7 mix the actions: round 0 does all three, round 15 the first two,
    // round 1 none.
    for (int i = 0; i < 200; ++i)
    {
        auto& e = open();
        if (i % 3 == 0)
            setPlain ("push", (float) (i % 100));
        if (i % 5 == 0)
            e.toggleLogoPanel();
        if (i % 7 == 0)
            e.buttonClicked (&e.bypassButton);
        close();
        // Pumping only every twentieth round lets messages from several closed editors pile up
        // before they are delivered.
        if (i % 20 == 0)
            pumpMessagesFor (5);
    }
    processor->handleAsyncUpdate();
    pumpMessagesFor (50);
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating());
}

TEST_F (EditorLifetime, ClosingWithDialogsCalloutsAndFadesLeavesNothingRunning)
{
    auto& e = open();
    bool firstDeleted = false, secondDeleted = false;
    // The test never deletes these hosts; closing the editor has to, and the flags show whether it
    // did.
    auto* first = new ProbeHost (firstDeleted);
    auto* second = new ProbeHost (secondDeleted);
    for (auto* host : { first, second })
    {
        e.addAndMakeVisible (host);
        e.notifyModalOpened (host);
    }
    ASSERT_EQ (e.modalDepth, 2);

    openCallout (e, e.presetCallout);
    openCallout (e, e.stateMenuCallout);
    auto& cabBox = openCallout (e, e.cabMenuCallout);
    e.cabMenuCalloutPtr = &cabBox;
    // The fade lasts 250 ms and only about 30 ms are pumped before the close, so it is still
    // running then.
    juce::Desktop::getInstance().getAnimator().fadeIn (&cabBox, 250);

    // The state is set silently and the handler called by hand, so it runs exactly once per
    // change.
    e.settingsToggleButton.setToggleState (true, juce::dontSendNotification);
    e.settingsToggleButton.onClick();
    e.settingsToggleButton.setToggleState (false, juce::dontSendNotification);
    e.settingsToggleButton.onClick(); // fading out through a proxy
    e.toggleLogoPanel();
    e.toggleLogoPanel();
    setPlain ("bypassOn", 1.0f);
    processor->handleAsyncUpdate(); // a change message is in flight
    pumpMessagesFor (30);

    close();
    EXPECT_TRUE (firstDeleted);
    EXPECT_TRUE (secondDeleted);
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating());

    // Whatever was posted or is still sent finds nothing to call.
    setPlain ("push", 55.0f);
    processor->userCabs.selectUserIR (1, 1);
    processor->handleAsyncUpdate();
    // Longer than the 250 ms fade, so anything still due from it would fall within this wait.
    pumpMessagesFor (400);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "callouts went away";
}

TEST_F (EditorLifetime, ParameterAutomationWhileEditorsOpenAndClose)
{
    std::atomic<bool> running { true };
    // Runs from before the first open until after the last close, so writes can land at any stage
    // of an editor's life.
    std::thread automation ([this, &running]
                            {
                                auto& tree = processor->apvts;
                                const char* ids[] { "push", "bypassOn", "clipMode", "monoStereoMode", "outputGain",
                                                    "cab2On" };
                                for (int i = 0; running.load(); ++i)
                                {
                                    auto* p = tree.getParameter (ids[i % 6]);
                                    p->beginChangeGesture();
                                    // Steps through scattered values from 0 to 0.99: i = 1 gives
                                    // 0.37, i = 3 gives 0.11.
                                    p->setValueNotifyingHost ((float) ((i * 37) % 100) / 100.0f);
                                    p->endChangeGesture();
                                    if (i % 64 == 0)
                                        std::this_thread::yield();
                                }
                            });

    for (int i = 0; i < 20; ++i)
    {
        open();
        pumpMessagesFor (20);
        close();
    }
    // Must come before join(), which would otherwise wait forever on the loop.
    running.store (false);
    automation.join();
    // There is no value to check: the test passes by getting here without a crash or a hang.
    SUCCEED();
}
