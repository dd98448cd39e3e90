/*
 * Takes the choice of user IRs from the dialog's settings to the names in the cab's bank. The
 * chooser functions count cabs from 1 while the processor's userCabs arrays start at 0, so cab 2
 * is checked at index 1. On Linux the real dialog is opened and worked through UserIRDialogDriver;
 * its answer arrives while messages are pumped, and the test calls the processor's timerCallback
 * itself until the import becomes active.
 */
#include "editor/UserIRChooser.h"
#include "editor/UserIRDialogDriver.h"
#include "plugin/TonvikAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace tonvik::test;
using juce::FileBrowserComponent;

TEST (UserIRChooser, FilesAndFoldersSeveralAtOnceInTheFrameworksOwnBrowserOnLinux)
{
    for (const int cab : { 1, 2 })
    {
        const auto settings = tonvik::ui::userIRChooserSettings (cab);
        EXPECT_EQ (settings.title, "Select user IRs for CAB " + juce::String (cab));
        EXPECT_EQ (settings.patterns, "*.wav;*.aif;*.aiff");
        // Compared as a whole, so an extra flag fails as surely as a missing one.
        EXPECT_EQ (settings.flags, FileBrowserComponent::openMode | FileBrowserComponent::canSelectFiles
                                       | FileBrowserComponent::canSelectDirectories
                                       | FileBrowserComponent::canSelectMultipleItems);
       #if JUCE_LINUX
        EXPECT_FALSE (settings.useNativeDialog);
       #else
        EXPECT_TRUE (settings.useNativeDialog);
       #endif
    }
}

TEST (UserIRChooser, AnEmptyChoiceStartsNoImport)
{
    TonvikAudioProcessor processor;
    const auto generation = processor.userCabs.generation[1];

    tonvik::ui::importChosenUserIRs (processor.userCabs, 2, {});
    EXPECT_EQ (processor.userCabs.generation[1], generation);
    // -1 is what progress reads while no import is running.
    EXPECT_EQ (processor.userCabs.progress[1].load(), -1.0f);
}

#if JUCE_LINUX
TEST (UserIRChooser, AFolderAndAFilePickedInTheRealDialogLoadIntoTheCab)
{
    UserIRFolder irs;
    TonvikAudioProcessor processor;
    std::unique_ptr<juce::FileChooser> chooser;
    int calls = 0;
    juce::Array<juce::File> chosen;

    const auto launch = [&]
    {
        tonvik::ui::launchUserIRChooser (chooser, 2, [&] (const juce::Array<juce::File>& files)
        {
            ++calls;
            chosen = files;
            // Empties the pointer, so the next launch starts without the finished chooser.
            chooser.reset();
            tonvik::ui::importChosenUserIRs (processor.userCabs, 2, files);
        });
    };

    // Cancelled: nothing happens.
    launch();
    {
        UserIRDialogDriver dialog;
        ASSERT_TRUE (dialog.waitForDialog());
        EXPECT_EQ (dialog.title(), "Select user IRs for CAB 2");
        dialog.press ("Cancel");
    }
    // A cancelled dialog answers too, with an empty list: the count rises to 1 and the import code
    // is called with nothing to load.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return calls == 1; }));
    EXPECT_TRUE (chosen.isEmpty());
    EXPECT_EQ (chooser, nullptr);
    EXPECT_EQ (processor.userCabs.generation[1], 0u);
    EXPECT_EQ (processor.userCabs.progress[1].load(), -1.0f);

    // A folder (with an upper-case "IR.WAV" inside) and a loose file, picked together.
    launch();
    {
        UserIRDialogDriver dialog;
        ASSERT_TRUE (dialog.waitForDialog());
        // Goes into the folder just to see what it lists; chooseFrom then returns to the root,
        // where the folder and the loose file are both rows.
        ASSERT_TRUE (dialog.browseTo (irs.folder));
        EXPECT_TRUE (dialog.lists (irs.upperCaseFile)) << "upper-case extensions are offered";
        ASSERT_TRUE (dialog.chooseFrom (irs.root, { irs.folder, irs.looseFile }));
    }
    ASSERT_TRUE (pumpMessagesUntil ([&] { return calls == 2; }));
    EXPECT_EQ (chosen, juce::Array<juce::File> ({ irs.folder, irs.looseFile }));
    // Two items picked together count as one import.
    EXPECT_EQ (processor.userCabs.generation[1], 1u);

    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        // Called by hand until the loaded IRs become active, with the messages handled in between.
        processor.timerCallback();
        return processor.userCabs.activeIndex[1].load() > 0;
    }, 10000));
    auto names = processor.userCabs.banks[1].getNames();
    // Sorted without regard to case, so the order of loading does not matter and "IR" falls
    // between "b" and "loose". The folder's notes.txt must not appear.
    names.sort (true);
    EXPECT_EQ (names, juce::StringArray ({ "a", "b", "IR", "loose" }));
    EXPECT_EQ (processor.cabEngines[0].getSlot (2).getUserIndex(), processor.userCabs.activeIndex[1].load());
}

TEST (UserIRChooser, DeletingAnOpenChooserClosesItWithoutAnswer)
{
    std::unique_ptr<juce::FileChooser> chooser;
    int calls = 0;
    tonvik::ui::launchUserIRChooser (chooser, 1, [&] (const juce::Array<juce::File>&) { ++calls; });

    UserIRDialogDriver dialog;
    ASSERT_TRUE (dialog.waitForDialog());
    EXPECT_EQ (dialog.title(), "Select user IRs for CAB 1");

    chooser.reset();
    EXPECT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    // Time for a late answer to arrive before the count is read.
    pumpMessagesFor (50);
    EXPECT_EQ (calls, 0);
}
#endif
