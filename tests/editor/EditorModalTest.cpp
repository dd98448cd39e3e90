/*
 * Exercises how dialogs stack over the editor: which one holds the keyboard focus, what comes back
 * when the top one closes, and how callouts and queued user IR notices fit in. Dialogs are put in
 * by hand through notifyModalOpened and taken out through notifyModalClosed, so the tests can read
 * modalDepth and topModal after each step. Tests that depend on focus need a real desktop window
 * and skip when the display gives it none. The notice test replaces the editor's clock and ticks
 * the dialog hosts itself, so it closes dialogs without waiting in real time.
 */
#include "EditorTestSupport.h"
#include "support/DialogTicks.h"

#include "ui/ConfirmDialog.h"

namespace
{
using tonvik::test::EditorFixture;
using tonvik::test::openConfirms;
using tonvik::test::pumpMessagesFor;
using tonvik::test::pumpMessagesUntil;

/** A dialog host stand-in: full-window, focusable, with a text field. */
struct FieldHost : juce::Component
{
    FieldHost()
    {
        // Lets the host hold the focus itself once its field is hidden.
        setWantsKeyboardFocus (true);
        addAndMakeVisible (field);
    }
    void resized() override { field.setBounds (100, 100, 300, 30); }
    juce::TextEditor field;
};

/** The editor in a window of its own, as a host shows it. */
class EditorModal : public EditorFixture
{
protected:
    TonvikAudioProcessorEditor& openOnDesktop()
    {
        auto& e = open();
        e.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        e.setVisible (true);
        e.toFront (true);
        // A timeout here is not a failure: the tests that need the focus check for it again and
        // skip without it.
        pumpMessagesUntil ([&e] { return e.getPeer() != nullptr && e.getPeer()->isFocused(); }, 10000);
        return e;
    }

    void openHost (TonvikAudioProcessorEditor& e, FieldHost& host)
    {
        e.addAndMakeVisible (host);
        host.setBounds (e.getLocalBounds());
        host.toFront (true);
        // Comes last, when the host is already a visible, full-size child in front; this call is
        // what makes the editor count it as a dialog.
        e.notifyModalOpened (&host);
    }

    /** The editor on the desktop with `host` open and its field focused; null when the display gives the window no focus. */
    TonvikAudioProcessorEditor* openWithFocusedField (FieldHost& host)
    {
        auto& e = openOnDesktop();
        if (e.getPeer() == nullptr || ! e.getPeer()->isFocused())
            return nullptr;
        openHost (e, host);
        host.field.grabKeyboardFocus();
        return &e;
    }

    void closeHost (TonvikAudioProcessorEditor& e, FieldHost& host)
    {
        // The editor is told while the host is still its child. The host belongs to the test, so
        // removing it deletes nothing.
        e.notifyModalClosed (&host);
        e.removeChildComponent (&host);
    }

    /** Moves the editor's clock on by `ms` and gives each running dialog host one tick. */
    void advance (juce::uint32 ms)
    {
        // The clock moves before the tick, so the hosts see the new time in it.
        now += ms;
        tonvik::test::tickDialogHosts (*editor);
    }

    // Moves the editor's time only in a test that installs a millisecondClock reading it.
    juce::uint32 now = 5'000'000;
};
} // namespace

TEST_F (EditorModal, ClosingTheTopDialogBringsBackTheOneBelow)
{
    auto& e = openOnDesktop();
    FieldHost first, second;
    openHost (e, first);
    openHost (e, second);
    EXPECT_EQ (e.modalDepth, 2);
    EXPECT_EQ (e.topModal.get(), &second);
    EXPECT_TRUE (e.isDialogOpen());

    // Shrinks the covered dialog, so the bounds check below passes only if closing the upper one
    // lays it out again.
    first.setBounds (10, 10, 20, 20);
    closeHost (e, second);
    EXPECT_EQ (e.modalDepth, 1);
    EXPECT_EQ (e.topModal.get(), &first);
    EXPECT_EQ (first.getBounds(), e.getLocalBounds());
    // The dialog has to be the front child, except that a tooltip window may lie above it. With 12
    // children the expected index is 11, or 10 when the tooltip is in front.
    EXPECT_EQ (e.getIndexOfChildComponent (&first), e.getNumChildComponents() - 1 - (e.tooltips.getWindow() != nullptr && e.getIndexOfChildComponent (e.tooltips.getWindow()) > e.getIndexOfChildComponent (&first) ? 1 : 0));
    if (e.getPeer() != nullptr && e.getPeer()->isFocused())
        EXPECT_TRUE (first.hasKeyboardFocus (true)) << "focus returns to the dialog below";

    closeHost (e, first);
    EXPECT_EQ (e.modalDepth, 0);
    EXPECT_EQ (e.topModal.get(), nullptr);
}

TEST_F (EditorModal, DialogDeletedWithoutNoticeIsDroppedAtTheNextUpdate)
{
    auto& e = open();
    auto gone = std::make_unique<FieldHost>();
    FieldHost kept;
    openHost (e, *gone);
    // Destroyed without notifyModalClosed. Opening the next dialog must drop the stale entry,
    // which leaves a depth of 1 and not 2.
    gone.reset();
    openHost (e, kept);
    EXPECT_EQ (e.modalDepth, 1);
    closeHost (e, kept);
}

TEST_F (EditorModal, AutomationAndChangeMessagesLeaveTheFieldFocused)
{
    FieldHost host;
    auto* editorOnDesktop = openWithFocusedField (host);
    if (editorOnDesktop == nullptr)
        GTEST_SKIP() << "the display gives the test window no focus";
    auto& e = *editorOnDesktop;
    ASSERT_TRUE (pumpMessagesUntil ([&host] { return host.field.hasKeyboardFocus (false); }));

    // Neighbouring values differ, so each later round is a real parameter change; the flag set
    // below adds a change that comes from no parameter.
    for (const float bypass : { 1.0f, 0.0f, 1.0f })
    {
        setPlain ("bypassOn", bypass);
        processor->nonParameterStateChanged.store (true);
        settle();
        pumpMessagesFor (30);
        EXPECT_TRUE (host.field.hasKeyboardFocus (false)) << bypass;
    }
    closeHost (e, host);
}

TEST_F (EditorModal, AWindowFocusEventHandledLateLeavesTheFocusInTheDialog)
{
    FieldHost host;
    auto* editorOnDesktop = openWithFocusedField (host);
    if (editorOnDesktop == nullptr)
        GTEST_SKIP() << "the display gives the test window no focus";
    auto& e = *editorOnDesktop;
    ASSERT_TRUE (host.field.hasKeyboardFocus (false));

    // On a busy machine the window's focus-in event can be handled after the dialog took the focus.
    e.getPeer()->handleFocusGain();
    EXPECT_TRUE (host.field.hasKeyboardFocus (false));

    // With the field gone, the dialog itself keeps the keys.
    host.field.setVisible (false);
    // The request goes to the editor, but with a dialog open the focus must land on the host,
    // since its hidden field can no longer take it.
    e.grabKeyboardFocus();
    EXPECT_TRUE (host.hasKeyboardFocus (false));

    // Without a dialog the editor takes the focus again, for its shortcut keys.
    closeHost (e, host);
    e.grabKeyboardFocus();
    EXPECT_TRUE (e.hasKeyboardFocus (false));
}

TEST_F (EditorModal, NoFocusIsTakenFromAnotherWindow)
{
    auto& e = openOnDesktop();
    FieldHost host;
    openHost (e, host);

    juce::TextEditor elsewhere;
    elsewhere.setBounds (0, 0, 200, 30);
    elsewhere.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    elsewhere.setVisible (true);
    elsewhere.toFront (true);
    elsewhere.grabKeyboardFocus();
    // Both halves matter: the other field has the focus and the editor's window has lost it.
    // Without that state the checks below would prove nothing.
    if (! pumpMessagesUntil ([&] { return elsewhere.hasKeyboardFocus (false) && ! e.getPeer()->isFocused(); }, 5000))
    {
        // GTEST_SKIP returns from the test, so the host leaves the editor before this local is
        // destroyed.
        closeHost (e, host);
        GTEST_SKIP() << "the display does not move focus between windows";
    }

    setPlain ("bypassOn", 1.0f);
    processor->nonParameterStateChanged.store (true);
    settle();
    // Called directly as well, because bringing components to the front is a step that can pull
    // the focus along.
    e.restoreZOrder();
    pumpMessagesFor (50);
    EXPECT_TRUE (elsewhere.hasKeyboardFocus (false));
    EXPECT_FALSE (e.getPeer()->isFocused());
    closeHost (e, host);
}

TEST_F (EditorModal, ACalloutClosesTheLogoPanelAndLiesInFront)
{
    auto& e = openOnDesktop();
    e.toggleLogoPanel();
    // The state is set silently and the handler called by hand, so the settings panel opens within
    // this call and not through a delivered click.
    e.settingsToggleButton.setToggleState (true, juce::dontSendNotification);
    e.settingsToggleButton.onClick();

    auto content = std::make_unique<juce::Component>();
    content->setSize (160, 100);
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), { 300, 100, 10, 10 }, &e);
    // Ties the box to the editor by hand: its look, the pointer the editor tracks it by, and the
    // listener.
    box.setLookAndFeel (e.calloutLookAndFeel.get());
    e.presetCallout = &box;
    box.addComponentListener (&e);
    e.restoreZOrder();

    EXPECT_FALSE (e.logoPanel.isVisible());
    EXPECT_FALSE (e.panelClickAway.isVisible()) << "nothing lies over the callout";
    EXPECT_GT (e.getIndexOfChildComponent (&box), e.getIndexOfChildComponent (&e.settingsPanel));
    EXPECT_GT (e.getIndexOfChildComponent (&e.settingsPanel), e.getIndexOfChildComponent (&e.logoPanelToggle));

    e.dismissPresetCallout();
    EXPECT_EQ (e.presetCallout.get(), nullptr);
    // The box is still alive here and goes later through the message loop. It may not keep the
    // editor's look, because a look must outlive the components using it.
    EXPECT_NE (&box.getLookAndFeel(), e.calloutLookAndFeel.get());
    // Lets the box finish closing, so no modal component is carried into the next test.
    pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
}

TEST_F (EditorModal, CabMenuDeletedWithoutDismissIsForgotten)
{
    auto& e = open();
    juce::Component selector;
    e.cabMenuSelector = &selector;
    auto content = std::make_unique<juce::Component>();
    content->setSize (160, 100);
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), { 300, 100, 10, 10 }, &e);
    e.cabMenuCallout = &box;
    // A second pointer to the same box; both of them and the selector must be cleared once it is
    // gone.
    e.cabMenuCalloutPtr = &box;
    box.addComponentListener (&e);

    // Dismisses the box itself without asking the editor, which is registered as its listener and
    // can notice the deletion that way.
    box.dismiss();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return e.cabMenuCalloutPtr == nullptr; }));
    EXPECT_EQ (e.cabMenuCallout.get(), nullptr);
    EXPECT_EQ (e.cabMenuSelector.get(), nullptr);
}

TEST_F (EditorModal, UserIrNoticesShowAsOneDialogAndWaitForAnOpenOne)
{
    auto& e = openOnDesktop();
    e.millisecondClock = [this] { return now; };
    const auto queue = [this] (std::initializer_list<const char*> texts)
    {
        {
            const juce::ScopedLock sl (processor->userCabs.lock);
            for (auto* text : texts)
                processor->userCabs.messages.add (text);
        }
        // Sent after the inner block has released the lock, so the receiver can take it to read
        // the texts.
        processor->sendChangeMessage();
    };

    queue ({ "CAB 1: first", "CAB 2: second" });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return openConfirms (e).size() == 1; }));
    auto* notice = openConfirms (e)[0];
    EXPECT_EQ (notice->titleLabel.getText(), "User IRs");
    // Both texts arrive in one dialog, in the order they were added, with a blank line between
    // them.
    EXPECT_EQ (notice->messageLabel.getText(), "CAB 1: first\n\nCAB 2: second");
    EXPECT_EQ (e.modalDepth, 1);
    EXPECT_TRUE (processor->userCabs.messages.isEmpty());

    queue ({ "CAB 1: later" });
    pumpMessagesFor (100);
    EXPECT_EQ (openConfirms (e).size(), 1) << "held back while a dialog is open";

    notice->confirmButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([notice] { return ! notice->isEnabled(); })); // the click is delivered
    // The click only disables the dialog; it goes away after a tick with the clock moved on. From
    // here notice may be gone, so the next dialog is looked up afresh.
    advance (250);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    {
                                        const auto open = openConfirms (e);
                                        // The size is tested first, because the list can be empty
                                        // between the two dialogs.
                                        return open.size() == 1 && open[0]->messageLabel.getText() == "CAB 1: later";
                                    }));
    EXPECT_EQ (openConfirms (e)[0]->messageLabel.getText(), "CAB 1: later");
    auto* last = openConfirms (e)[0];
    last->confirmButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([last] { return ! last->isEnabled(); }));
    advance (250);
    EXPECT_TRUE (openConfirms (e).isEmpty());
    EXPECT_EQ (e.modalDepth, 0);
}
