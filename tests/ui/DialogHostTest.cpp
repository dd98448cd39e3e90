#include "DialogFixture.h"
#include "ui/ConfirmDialog.h"
#include "ui/UiTestSupport.h"

using tonvik::test::DialogFixture;
using tonvik::test::pumpMessagesFor;
using tonvik::test::pumpMessagesUntil;

namespace
{
/** A content that does not confirm on plain Return. */
struct NoReturnContent : ZlmDialog::ZlmModalContent
{
    // The content sets no size either, which is why the test for the default size can use it too.
    bool acceptsReturnKey() const override { return false; }
};

// Opens a two-button question: confirm gives 1, cancel and Escape give 0. Results are appended,
// not overwritten, so a second result from the same dialog shows up as a longer vector.
void showQuestion (juce::Component* parent, std::vector<int>& results)
{
    ZlmDialog::Factory::showConfirm (parent, "Delete Preset", "Delete it?", "Delete", "Cancel",
                                      [&results] (int r) { results.push_back (r); });
}
} // namespace

TEST_F (DialogFixture, OneResultPerDialogAndTheHostGoesAfterItsFadeOut)
{
    std::vector<int> results;
    showQuestion (editor.get(), results);
    auto* content = topContent<ZlmDialog::ConfirmContent>();
    ASSERT_NE (content, nullptr);
    EXPECT_TRUE (editor->isDialogOpen());
    // Runs the 250 ms fade-in to its end, so the click below starts from a fully shown dialog.
    advance (250);

    // A direct call of onClick does not depend on the button being enabled, so the dialog itself
    // has to drop the later call on cancelButton. The result arrives inside this call, before any
    // tick.
    content->confirmButton.onClick();
    EXPECT_EQ (results, std::vector<int> { 1 });
    EXPECT_FALSE (content->isEnabled());

    // Escape and another click during the fade-out are swallowed.
    EXPECT_TRUE (topHost()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    content->cancelButton.onClick();
    EXPECT_EQ (results, std::vector<int> { 1 });

    // The host stays for the whole fade-out and goes at its end.
    advance (240);
    // 240 of the 250 ms have passed, and the editor still counts the dialog as open until the host
    // is gone.
    EXPECT_EQ (hostCount(), 1);
    EXPECT_GT (content->getAlpha(), 0.0f);
    EXPECT_TRUE (editor->isDialogOpen());
    advance (10);
    // From here on `content` must not be read, since its host went with the last tick.
    EXPECT_EQ (hostCount(), 0);
    EXPECT_FALSE (editor->isDialogOpen());
    EXPECT_EQ (results, std::vector<int> { 1 });
}

TEST_F (DialogFixture, FadeInTakes250Ms)
{
    std::vector<int> results;
    showQuestion (editor.get(), results);
    auto* host = topHost();
    ASSERT_NE (host, nullptr);
    EXPECT_FLOAT_EQ (host->getContent()->getAlpha(), 0.0f);
    EXPECT_EQ (host->getBounds(), editor->getLocalBounds());

    // Ticks alone do not move the fade; the clock does.
    host->timerCallback();
    // `now` has not moved, so the elapsed time stays 0 however many ticks arrive.
    host->timerCallback();
    EXPECT_FLOAT_EQ (host->getContent()->getAlpha(), 0.0f);
    EXPECT_FLOAT_EQ (host->getBackdropLevel(), 0.0f);

    // Half way in time is half way in level (the ease is symmetric); a component keeps its alpha in 8 bits.
    advance (125);
    // 0.5 lies between the 8-bit steps 127/255 = 0.498 and 128/255 = 0.502, so a tolerance of one
    // step covers either rounding. The backdrop level is a float and gets a tighter bound.
    EXPECT_NEAR (host->getContent()->getAlpha(), 0.5f, 1.0f / 255.0f);
    EXPECT_NEAR (host->getBackdropLevel(), 0.5f, 1.0e-4f);

    advance (124);
    // The backdrop is checked here instead of the alpha: 1 ms before the end the eased level is so
    // close to 1 that 8 bits would already round it to 255.
    EXPECT_LT (host->getBackdropLevel(), 1.0f);
    EXPECT_TRUE (host->isTimerRunning());
    advance (1);
    // A fully shown dialog stops its timer and waits without ticks until it is closed.
    EXPECT_FALSE (host->isTimerRunning());
    EXPECT_FLOAT_EQ (host->getContent()->getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (host->getBackdropLevel(), 1.0f);
    EXPECT_TRUE (results.empty());
}

TEST_F (DialogFixture, StackedDialogsShareOneBackdrop)
{
    std::vector<int> results;
    showQuestion (editor.get(), results);
    advance (300);
    auto* lower = topHost();
    showQuestion (editor.get(), results);
    auto* upper = topHost();
    ASSERT_NE (lower, upper);
    // Both dialogs stay on the stack, and topHost gives the newest.
    EXPECT_EQ (editor->getModalStack().size(), 2);

    // The new host takes the backdrop at the lower one's level and keeps it at full.
    EXPECT_FALSE (lower->drawsBackdrop());
    EXPECT_TRUE (upper->drawsBackdrop());
    // The upper host has had no tick yet. If it started at 0, the full backdrop would vanish for a
    // moment and fade in again.
    EXPECT_FLOAT_EQ (upper->getBackdropLevel(), 1.0f);
    advance (300);

    // Surface 0x17 under black at alpha 140 reads 0x0A; a second backdrop would make it darker.
    auto dimmed = editor->createComponentSnapshot ({ 0, 0, 20, 20 }).getPixelAt (5, 5);
    // 0x17 is 23, and 23 * (255 - 140) / 255 is about 10, or 0x0A. A second layer would leave
    // about 4 or 5. The pixel at (5, 5) is clear of the centred dialog.
    EXPECT_TRUE (tonvik::test::closeColours (dimmed, juce::Colour (0xff0a0a0a), 1)) << dimmed.toDisplayString (true);

    // Closing the top one hands the backdrop back at once at the same level.
    dynamic_cast<ZlmDialog::ConfirmContent*> (upper->getContent())->cancelButton.onClick();
    // The handover comes with the click, before any tick, while the upper content has its whole
    // fade-out still to run.
    EXPECT_TRUE (lower->drawsBackdrop());
    EXPECT_FALSE (upper->drawsBackdrop());
    EXPECT_FLOAT_EQ (lower->getBackdropLevel(), 1.0f);
    advance (250);
    EXPECT_EQ (hostCount(), 1);
    EXPECT_EQ (topHost(), lower);
    EXPECT_EQ (editor->getModalStack().size(), 1);
    dimmed = editor->createComponentSnapshot ({ 0, 0, 20, 20 }).getPixelAt (5, 5);
    EXPECT_TRUE (tonvik::test::closeColours (dimmed, juce::Colour (0xff0a0a0a), 1)) << dimmed.toDisplayString (true);
    // Only the upper dialog was answered; the lower one is still open and has given nothing.
    EXPECT_EQ (results, std::vector<int> { 0 });
}

TEST_F (DialogFixture, OpeningWhileAnotherFadesOutTakesItsLevel)
{
    std::vector<int> results;
    showQuestion (editor.get(), results);
    advance (300);
    auto* first = topHost();
    dynamic_cast<ZlmDialog::ConfirmContent*> (first->getContent())->confirmButton.onClick();
    advance (100);
    const auto level = first->getBackdropLevel();
    // 100 of 250 ms is t = 0.4, and t * t * (3 - 2 * t) = 0.16 * 2.2 = 0.352, so 0.648 of the
    // level is left.
    EXPECT_NEAR (level, 1.0f - 0.352f, 1.0e-4f); // 40 % of the way out on the eased curve

    showQuestion (editor.get(), results);
    auto* second = topHost();
    EXPECT_FALSE (first->drawsBackdrop());
    EXPECT_FLOAT_EQ (second->getBackdropLevel(), level);
    advance (150);
    // The first host has now had 100 + 150 = 250 ms of fade-out and is gone, while the second is
    // 150 ms into its fade-in.
    EXPECT_EQ (hostCount(), 1);
    EXPECT_GT (second->getBackdropLevel(), level);
    EXPECT_TRUE (second->isTimerRunning());
    advance (100);
    // The second host takes the full 250 ms from its own opening, although it began above 0.
    EXPECT_FALSE (second->isTimerRunning());
    EXPECT_FLOAT_EQ (second->getBackdropLevel(), 1.0f);
    EXPECT_TRUE (second->drawsBackdrop());
}

TEST_F (DialogFixture, ClosingTheEditorWithDialogsOpenLeavesNothingBehind)
{
    std::vector<int> results;
    showQuestion (editor.get(), results);
    showQuestion (editor.get(), results);
    showQuestion (editor.get(), results);
    dynamic_cast<ZlmDialog::ConfirmContent*> (topHost()->getContent())->confirmButton.onClick(); // one fading out
    // The click has already given its 1. Clearing it means that anything found at the end came
    // from deleting the editor.
    results.clear();

    juce::Component::SafePointer<juce::Component> host (topHost());
    // TearDown resets the same pointer again, which does nothing once it is null.
    editor.reset();
    EXPECT_EQ (host, nullptr);
    // Longer than a fade, so a timer or posted message left over from the dialogs would get its
    // turn here.
    pumpMessagesFor (400);
    EXPECT_TRUE (results.empty());
}

TEST_F (DialogFixture, KeysGiveResults)
{
    struct Case
    {
        const char* label;
        juce::KeyPress key;
        // What keyPressed must return; JUCE offers a key that was not consumed to the parent
        // components.
        bool consumed;
        std::vector<int> results;
    };
    const Case cases[] = {
        { "Return", juce::KeyPress (juce::KeyPress::returnKey), true, { 1 } },
        { "Ctrl+Return", juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0), true, { 1 } },
        { "Escape", juce::KeyPress (juce::KeyPress::escapeKey), true, { 0 } },
        { "Space", juce::KeyPress (juce::KeyPress::spaceKey), false, {} },
        { "letter", juce::KeyPress ('a'), false, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        std::vector<int> results;
        ZlmDialog::Factory::showConfirm (editor.get(), "Title", "Message", "OK", {}, [&results] (int r) { results.push_back (r); });
        EXPECT_EQ (topHost()->keyPressed (c.key), c.consumed);
        EXPECT_EQ (results, c.results);
        // A key without a result leaves the dialog open, so Escape closes it before the next case
        // counts hosts.
        if (results.empty())
            topHost()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (closedAfterFadeOut());
    }

    // A content that refuses plain Return confirms only with Ctrl (Cmd) held.
    std::vector<int> results;
    ZlmDialog::Factory::showOwnedContent<NoReturnContent> (
        editor.get(), [] { return std::make_unique<NoReturnContent>(); }, {},
        [&results] (NoReturnContent*, int r) { results.push_back (r); });
    auto* host = topHost();
    // The refused key leaves the dialog open, so the same host can take the next one.
    EXPECT_FALSE (host->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (results.empty());
    // commandModifier is Cmd on macOS and Ctrl elsewhere.
    EXPECT_TRUE (host->keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (results, std::vector<int> { 1 });
    ASSERT_TRUE (closedAfterFadeOut());
}

TEST_F (DialogFixture, ContentWithoutSizeIsCentredAtTheDefaultSize)
{
    ZlmDialog::Factory::showOwnedContent<NoReturnContent> (editor.get(), [] { return std::make_unique<NoReturnContent>(); }, {}, {});
    auto* host = topHost();
    ASSERT_NE (host, nullptr);
    // The centre is (176 + 320, 128 + 192) = (496, 320), the middle of the editor.
    EXPECT_EQ (host->getContent()->getBounds(), juce::Rectangle<int> (176, 128, 640, 384));

    // The host takes every click over the editor; the content still gets its own.
    EXPECT_EQ (editor->getComponentAt (5, 5), host);
    EXPECT_EQ (editor->getComponentAt (400, 300), host->getContent());
    host->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (closedAfterFadeOut());
}

TEST_F (DialogFixture, NothingIsShownWithoutParentOrContent)
{
    int results = 0, made = 0;
    ZlmDialog::Factory::showConfirm (nullptr, "T", "M", "OK", {}, [&] (int) { ++results; });
    ZlmDialog::Factory::showOwnedContent<NoReturnContent> (
        editor.get(), [&] { ++made; return std::unique_ptr<NoReturnContent>(); }, {}, [&] (NoReturnContent*, int) { ++results; });
    // The factory did run once, so it was its null content that stopped the dialog, not the
    // parent.
    EXPECT_EQ (made, 1);
    EXPECT_EQ (hostCount(), 0);
    EXPECT_FALSE (editor->isDialogOpen());
    EXPECT_EQ (results, 0);
}

TEST (DialogHost, AHostOverAnotherParentClosesWithoutTheEditorAndGoesWithItsParent)
{
    // Closed normally: removed from its parent and deleted.
    {
        juce::Component parent;
        parent.setSize (800, 600);
        std::vector<int> results;
        showQuestion (&parent, results);
        ASSERT_EQ (parent.getNumChildComponents(), 1);
        juce::Component::SafePointer<zelmora::ui::ModalTransitionHost> host (
            dynamic_cast<zelmora::ui::ModalTransitionHost*> (parent.getChildComponent (0)));
        ASSERT_NE (host, nullptr);
        juce::uint32 now = 1000;
        // The clock is replaced before the key press, so the fade-out starts at 1000 and the
        // single tick at 1250 ends it.
        host->setClock ([&now] { return now; });
        host->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        now += 250;
        host->timerCallback();
        // The host deletes itself within its own timerCallback, so only a SafePointer can be asked
        // about it afterwards.
        EXPECT_EQ (host, nullptr);
        EXPECT_EQ (parent.getNumChildComponents(), 0);
        EXPECT_EQ (results, std::vector<int> { 0 });
    }

    // Its parent deleted while open: the host deletes itself, without a result.
    std::vector<int> results;
    auto parent = std::make_unique<juce::Component>();
    parent->setSize (800, 600);
    showQuestion (parent.get(), results);
    juce::Component::SafePointer<juce::Component> host (parent->getChildComponent (0));
    ASSERT_NE (host, nullptr);
    parent.reset();
    // A JUCE parent detaches its children without deleting them. The host frees itself in a later
    // message, so the test has to wait for it.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return host == nullptr; }));
    pumpMessagesFor (300);
    EXPECT_TRUE (results.empty());
}
