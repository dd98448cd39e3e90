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
    bool acceptsReturnKey() const override { return false; }
};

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

    content->confirmButton.onClick();
    EXPECT_EQ (results, std::vector<int> { 1 });
    EXPECT_FALSE (content->isEnabled());

    // Escape and another click during the fade-out are swallowed.
    EXPECT_TRUE (topHost()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    content->cancelButton.onClick();
    EXPECT_EQ (results, std::vector<int> { 1 });

    const auto closedAt = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (waitUntilClosed());
    const auto fadeMs = juce::Time::getMillisecondCounterHiRes() - closedAt;
    EXPECT_GE (fadeMs, 230.0);
    EXPECT_LT (fadeMs, 1000.0);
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

    // Not there yet after 110 ms (how far it got depends on how busy the machine is).
    pumpMessagesFor (110);
    EXPECT_LT (host->getContent()->getAlpha(), 0.98f);
    EXPECT_LT (host->getBackdropLevel(), 0.98f);

    EXPECT_TRUE (pumpMessagesUntil ([host] { return ! host->isTimerRunning(); }, 600));
    EXPECT_FLOAT_EQ (host->getContent()->getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (host->getBackdropLevel(), 1.0f);
    EXPECT_TRUE (results.empty());
}

TEST_F (DialogFixture, StackedDialogsShareOneBackdrop)
{
    std::vector<int> results;
    showQuestion (editor.get(), results);
    pumpMessagesFor (300);
    auto* lower = topHost();
    showQuestion (editor.get(), results);
    auto* upper = topHost();
    ASSERT_NE (lower, upper);
    EXPECT_EQ (editor->getModalStack().size(), 2);

    // The new host takes the backdrop at the lower one's level and keeps it at full.
    EXPECT_FALSE (lower->drawsBackdrop());
    EXPECT_TRUE (upper->drawsBackdrop());
    EXPECT_FLOAT_EQ (upper->getBackdropLevel(), 1.0f);
    pumpMessagesFor (300);

    // Surface 0x17 under black at alpha 140 reads 0x0A; a second backdrop would make it darker.
    auto dimmed = editor->createComponentSnapshot ({ 0, 0, 20, 20 }).getPixelAt (5, 5);
    EXPECT_TRUE (tonvik::test::closeColours (dimmed, juce::Colour (0xff0a0a0a), 1)) << dimmed.toDisplayString (true);

    // Closing the top one hands the backdrop back at once at the same level.
    dynamic_cast<ZlmDialog::ConfirmContent*> (upper->getContent())->cancelButton.onClick();
    EXPECT_TRUE (lower->drawsBackdrop());
    EXPECT_FALSE (upper->drawsBackdrop());
    EXPECT_FLOAT_EQ (lower->getBackdropLevel(), 1.0f);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return hostCount() == 1; }, 1500));
    EXPECT_EQ (topHost(), lower);
    EXPECT_EQ (editor->getModalStack().size(), 1);
    dimmed = editor->createComponentSnapshot ({ 0, 0, 20, 20 }).getPixelAt (5, 5);
    EXPECT_TRUE (tonvik::test::closeColours (dimmed, juce::Colour (0xff0a0a0a), 1)) << dimmed.toDisplayString (true);
    EXPECT_EQ (results, std::vector<int> { 0 });
}

TEST_F (DialogFixture, OpeningWhileAnotherFadesOutTakesItsLevel)
{
    std::vector<int> results;
    showQuestion (editor.get(), results);
    pumpMessagesFor (300);
    auto* first = topHost();
    dynamic_cast<ZlmDialog::ConfirmContent*> (first->getContent())->confirmButton.onClick();
    pumpMessagesFor (100);
    const auto level = first->getBackdropLevel();
    EXPECT_GT (level, 0.05f);
    EXPECT_LT (level, 0.95f);

    showQuestion (editor.get(), results);
    auto* second = topHost();
    EXPECT_FALSE (first->drawsBackdrop());
    EXPECT_NEAR (second->getBackdropLevel(), level, 0.02f);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return hostCount() == 1; }, 1500));
    EXPECT_TRUE (pumpMessagesUntil ([second] { return ! second->isTimerRunning(); }, 600));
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
    results.clear();

    juce::Component::SafePointer<juce::Component> host (topHost());
    editor.reset();
    EXPECT_EQ (host, nullptr);
    pumpMessagesFor (400);
    EXPECT_TRUE (results.empty());
}

TEST_F (DialogFixture, KeysGiveResults)
{
    struct Case
    {
        const char* label;
        juce::KeyPress key;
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
        if (results.empty())
            topHost()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (waitUntilClosed());
    }

    // A content that refuses plain Return confirms only with Ctrl (Cmd) held.
    std::vector<int> results;
    ZlmDialog::Factory::showOwnedContent<NoReturnContent> (
        editor.get(), [] { return std::make_unique<NoReturnContent>(); }, {},
        [&results] (NoReturnContent*, int r) { results.push_back (r); });
    auto* host = topHost();
    EXPECT_FALSE (host->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (results.empty());
    EXPECT_TRUE (host->keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (results, std::vector<int> { 1 });
    ASSERT_TRUE (waitUntilClosed());
}

TEST_F (DialogFixture, ContentWithoutSizeIsCentredAtTheDefaultSize)
{
    ZlmDialog::Factory::showOwnedContent<NoReturnContent> (editor.get(), [] { return std::make_unique<NoReturnContent>(); }, {}, {});
    auto* host = topHost();
    ASSERT_NE (host, nullptr);
    EXPECT_EQ (host->getContent()->getBounds(), juce::Rectangle<int> (176, 128, 640, 384));

    // The host takes every click over the editor; the content still gets its own.
    EXPECT_EQ (editor->getComponentAt (5, 5), host);
    EXPECT_EQ (editor->getComponentAt (400, 300), host->getContent());
    host->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (waitUntilClosed());
}

TEST_F (DialogFixture, NothingIsShownWithoutParentOrContent)
{
    int results = 0, made = 0;
    ZlmDialog::Factory::showConfirm (nullptr, "T", "M", "OK", {}, [&] (int) { ++results; });
    ZlmDialog::Factory::showOwnedContent<NoReturnContent> (
        editor.get(), [&] { ++made; return std::unique_ptr<NoReturnContent>(); }, {}, [&] (NoReturnContent*, int) { ++results; });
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
        juce::Component::SafePointer<juce::Component> host (parent.getChildComponent (0));
        dynamic_cast<zelmora::ui::ModalTransitionHost&> (*host).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return host == nullptr; }, 1500));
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
    EXPECT_TRUE (pumpMessagesUntil ([&] { return host == nullptr; }, 500));
    pumpMessagesFor (300);
    EXPECT_TRUE (results.empty());
}
