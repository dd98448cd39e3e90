/*
 * Works the editor's user IR chooser through a dialog driver and checks what reaches the
 * processor's userCabs. An answer passes through the message loop to the editor, which lets go of
 * userIrChooser, and the import that follows is completed by the processor's timer. Cabs count
 * from 1 in calls and from 0 in the arrays.
 */
#include "EditorTestSupport.h"
#include "editor/UserIRDialogDriver.h"

namespace
{
using namespace tonvik::test;

class EditorUserIRChooser : public EditorFixture
{
protected:
    void waitForImport (int cab)
    {
        const auto c = (size_t) cab - 1;
        ASSERT_TRUE (pumpMessagesUntil ([&]
        {
            // Run by hand in each round of the wait. Progress is also negative before an import
            // starts, so activeIndex above 0 is needed to tell a finished one.
            processor->timerCallback();
            return processor->userCabs.progress[c].load() < 0.0f && processor->userCabs.activeIndex[c].load() > 0;
        }, 10000));
    }

    UserIRFolder irs;
};

int numModalComponents() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }
} // namespace

TEST_F (EditorUserIRChooser, AFolderPickedForCab2LoadsIntoCab2)
{
    auto& e = open();
    e.openUserCabPicker (2);
    ASSERT_NE (e.userIrChooser, nullptr);
    {
        UserIRDialogDriver dialog;
        ASSERT_TRUE (dialog.waitForDialog());
        EXPECT_EQ (dialog.title(), "Select user IRs for CAB 2");
        ASSERT_TRUE (dialog.chooseFrom (irs.root, { irs.folder }));
    }
    ASSERT_TRUE (pumpMessagesUntil ([&] { return e.userIrChooser == nullptr; }));
    EXPECT_EQ (processor->userCabs.generation[1], 1u);
    waitForImport (2);

    auto names = processor->userCabs.banks[1].getNames();
    // Sorted without regard to case, so the check does not depend on the order the files were
    // found in.
    names.sort (true);
    EXPECT_EQ (names, juce::StringArray ({ "a", "b", "IR" }));
    EXPECT_EQ (processor->userCabs.activeIndex[0].load(), 0) << "cab 1 keeps its factory IR";
}

TEST_F (EditorUserIRChooser, CancellingChangesNothing)
{
    auto& e = open();
    e.openUserCabPicker (1);
    {
        UserIRDialogDriver dialog;
        ASSERT_TRUE (dialog.waitForDialog());
        EXPECT_EQ (dialog.title(), "Select user IRs for CAB 1");
        dialog.press ("Cancel");
    }
    ASSERT_TRUE (pumpMessagesUntil ([&] { return e.userIrChooser == nullptr; }));
    for (size_t c = 0; c < 2; ++c)
    {
        // These are the untouched values; an accepted pick would have raised generation to 1.
        EXPECT_EQ (processor->userCabs.generation[c], 0u);
        EXPECT_EQ (processor->userCabs.progress[c].load(), -1.0f);
        EXPECT_EQ (processor->userCabs.banks[c].version.load(), 0);
    }
}

TEST_F (EditorUserIRChooser, ClosingTheEditorWithTheChooserOpenIsSafe)
{
    // Both rounds share one processor, so the second also relies on the first having changed
    // nothing.
    for (const bool answerFirst : { false, true })
    {
        SCOPED_TRACE (answerFirst ? "Open pressed just before closing" : "left open");
        auto& e = open();
        e.openUserCabPicker (2);
        UserIRDialogDriver dialog;
        ASSERT_TRUE (dialog.waitForDialog());
        if (answerFirst)
        {
            ASSERT_TRUE (dialog.chooseFrom (irs.root, { irs.folder }));   // the answer is queued; the editor goes first
        }
        close();

        EXPECT_TRUE (pumpMessagesUntil ([] { return numModalComponents() == 0; }));
        // Gives a late answer time to arrive before checking that it started no import.
        pumpMessagesFor (50);
        EXPECT_EQ (processor->userCabs.generation[1], 0u);
        EXPECT_EQ (processor->userCabs.progress[1].load(), -1.0f);
    }
}
