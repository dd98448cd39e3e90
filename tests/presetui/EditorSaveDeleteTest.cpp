/*
 * Runs the editor's save and delete dialogs from question to result and checks the dialog text,
 * the files in the user folder and the active name. A test names or loads a preset in the active
 * slot, starts the action, then closes the dialogs with submitName or answer, where 1 takes the
 * first button and 0 cancels. topConfirmText joins title, message and both button texts with bars,
 * so a dialog with a single button ends in a bar.
 */
#include "EditorPresetFixture.h"

#include "editor/EditorShortcuts.h"

namespace
{
using EditorSaveDelete = tonvik::test::EditorPresetFixture;
} // namespace

TEST_F (EditorSaveDelete, NameDialogOffersTheActiveLeaf)
{
    auto& e = openEditor();
    struct Case { const char* active; const char* offered; };
    // The offer is what follows the last slash, so User/Live/Crunch gives Crunch and a name
    // without a folder is offered whole. The factory default is matched without regard to case and
    // replaced by a neutral name.
    const Case cases[] = {
        { "Factory/Default", "My Preset" },
        { "factory/default", "My Preset" },
        { "User/Clean Tone", "Clean Tone" },
        { "Factory/Garage Days", "Garage Days" },
        { "User/Live/Crunch", "Crunch" },
        { "Loose", "Loose" },
    };
    for (const auto& c : cases)
    {
        e.slotPresetPath[0] = c.active;
        e.doSavePreset();
        auto* dialog = topDialog<ZlmDialog::PresetNameContent>();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->titleLabel.getText(), "Save Preset");
        EXPECT_EQ (dialog->textField.getText(), c.offered) << c.active;
        submitName ("ignored", false);
        EXPECT_TRUE (openDialogs().empty());
    }
    EXPECT_EQ (userFiles(), "") << "cancelling writes nothing";
}

TEST_F (EditorSaveDelete, SavingCleansTheNameLoadsThePresetAndAsksBeforeOverwriting)
{
    auto& e = openEditor();
    setPlain ("push", 33.0f);

    e.doSavePreset();
    // The ending is removed whatever its case, the outer blanks go and each inner run of blanks,
    // the tab included, becomes one space, which leaves My Preset.
    submitName ("  My \t  Preset  .ZLM");
    EXPECT_TRUE (openDialogs().empty()) << topConfirmText();
    EXPECT_EQ (userFiles(), "My Preset.zlm");
    EXPECT_EQ (activeName(), "User/My Preset");
    EXPECT_EQ (shownName(), " My Preset ");
    EXPECT_FALSE (e.slotDirty[0].load());
    EXPECT_GE (tonvik::presetui::findPresetRow (e.presetRows, "User/My Preset"), 0);

    // The question names the file that will be written; CANCEL leaves its bytes alone.
    writePreset ("X", 44.0f);
    const auto before = userFolder().getChildFile ("X.zlm").loadFileAsString();
    // X holds push 44. Changing the live value to 55 makes the later overwrite visible in the
    // bytes, after CANCEL has been shown to keep them.
    setPlain ("push", 55.0f);
    e.doSavePreset();
    submitName ("X.zlm.zlm.zlm");
    EXPECT_EQ (topConfirmText(), "Overwrite Preset|\"X\" already exists. Overwrite it?|OVERWRITE|CANCEL");
    answer (0);
    EXPECT_EQ (userFolder().getChildFile ("X.zlm").loadFileAsString(), before);
    EXPECT_EQ (activeName(), "User/My Preset");

    e.doSavePreset();
    submitName ("X");
    answer (1);
    EXPECT_NE (userFolder().getChildFile ("X.zlm").loadFileAsString(), before);
    EXPECT_EQ (activeName(), "User/X");
    EXPECT_EQ (userFiles(), "My Preset.zlm, X.zlm");
}

TEST_F (EditorSaveDelete, RefusalsComeFirstWithTheirOwnMessage)
{
    auto& e = openEditor();
    // The file is renamed so that a..b already exists on disk. Typing that name must still bring
    // the refusal and not the overwrite question.
    writePreset ("ab", 40.0f);
    ASSERT_TRUE (userFolder().getChildFile ("ab.zlm").moveFileTo (userFolder().getChildFile ("a..b.zlm")));
    ASSERT_TRUE (userFolder().getChildFile ("Folder.zlm").createDirectory());
    const auto files = userFiles();

    // Each of these characters takes four bytes in UTF-8, so 64 of them make 256 bytes. Common
    // Linux file systems allow 255 bytes in a file name, a limit that a count of characters would
    // miss.
    juce::String guitars;
    for (int i = 0; i < 64; ++i)
        guitars += juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb8"));

    struct Case { juce::String typed; const char* dialog; };
    const Case cases[] = {
        { "a..b", "Invalid Name|This preset name can't be used. Please choose another name.|OK|" },
        { "...", "Invalid Name|This preset name can't be used. Please choose another name.|OK|" },
        { "   ", "Invalid Name|This preset name can't be used. Please choose another name.|OK|" },
        { "COM1", "Invalid Name|This preset name can't be used. Please choose another name.|OK|" },
        { guitars, "Invalid Name|This preset name is too long. Please choose a shorter name.|OK|" },
        { "Folder", "Preset not saved|A folder with this name is in the way. Please choose another name; your preset wasn't saved.|OK|" },
    };
    for (const auto& c : cases)
    {
        e.doSavePreset();
        submitName (c.typed);
        EXPECT_EQ (openDialogs().size(), 1u) << c.typed;
        EXPECT_EQ (topConfirmText(), c.dialog) << c.typed;
        answer (1);
        EXPECT_TRUE (openDialogs().empty());
    }
    EXPECT_EQ (userFiles(), files);
    EXPECT_EQ (activeName(), "Factory/Default");
}

TEST_F (EditorSaveDelete, DeleteDialogs)
{
    writePreset ("Clean Tone", 40.0f);
    auto& e = openEditor();

    struct Case { const char* active; const char* dialog; };
    // Any folder other than User counts as factory, whatever its case, so Live/x is refused as
    // well. A name without a folder still gets the question.
    const Case cases[] = {
        { "", "Delete Preset|No preset selected. Select a preset to delete.|OK|" },
        { "Factory/Default", "Delete Preset|Factory presets cannot be deleted.|OK|" },
        { "FACTORY/Chug Life", "Delete Preset|Factory presets cannot be deleted.|OK|" },
        { "Live/x", "Delete Preset|Factory presets cannot be deleted.|OK|" },
        { "User/Clean Tone", "Delete Preset|Are you sure you want to permanently delete\n\"Clean Tone\"?|DELETE|CANCEL" },
        { "Default", "Delete Preset|Are you sure you want to permanently delete\n\"Default\"?|DELETE|CANCEL" },
    };
    for (const auto& c : cases)
    {
        e.slotPresetPath[0] = c.active;
        e.confirmAndDeleteCurrent();
        EXPECT_EQ (topConfirmText(), c.dialog) << c.active;
        answer (0);
        EXPECT_TRUE (openDialogs().empty());
    }
    EXPECT_EQ (userFiles(), "Clean Tone.zlm");

    // A name without a folder is offered, then refused.
    e.slotPresetPath[0] = "Default";
    e.confirmAndDeleteCurrent();
    answer (1);
    EXPECT_EQ (topConfirmText(), "Delete Preset|We couldn't delete this preset. Please try again.|OK|");
    answer (1);
}

TEST_F (EditorSaveDelete, DeletesExactlyTheFileNamedInTheDialog)
{
    writePreset ("a", 40.0f);
    writePreset ("Other", 50.0f);
    // The copy's preset name is a.zlm.ZLM. Removing endings until none is left would turn that
    // into a and delete the wrong file.
    ASSERT_TRUE (userFolder().getChildFile ("a.zlm").copyFileTo (userFolder().getChildFile ("a.zlm.ZLM.zlm")));
    auto& e = openEditor();
    ASSERT_EQ (userFiles(), "a.zlm, a.zlm.ZLM.zlm, Other.zlm");

    e.loadPresetByName ("User/a.zlm.ZLM");
    ASSERT_EQ (activeName(), "User/a.zlm.ZLM");
    e.confirmAndDeleteCurrent();
    answer (1);
    EXPECT_EQ (userFiles(), "a.zlm, Other.zlm");
    EXPECT_EQ (activeName(), "Factory/Default");
    EXPECT_LT (tonvik::presetui::findPresetRow (e.presetRows, "User/a.zlm.ZLM"), 0);

    // A host restore switches the active slot while the question is open.
    e.loadPresetByName ("User/a");
    // Builds a host state in which B is active with User/Other, then returns to A with User/a, so
    // that restoring it later changes the active slot and name together.
    e.handleCommandMessage (tonvik::editor::commands::switchSlot);
    e.loadPresetByName ("User/Other");
    juce::MemoryBlock hostState;
    processor->getStateInformation (hostState); // B active, named User/Other
    e.handleCommandMessage (tonvik::editor::commands::switchSlot);
    ASSERT_EQ (activeName(), "User/a");

    e.confirmAndDeleteCurrent();
    // The restore arrives between question and answer. The answer must still act on User/a, which
    // the dialog named, while the now active User/Other stays in its slot.
    processor->setStateInformation (hostState.getData(), (int) hostState.getSize());
    settle();
    answer (1);
    EXPECT_EQ (userFiles(), "Other.zlm") << "the preset named in the dialog, nothing else";
    EXPECT_EQ (activeSlot(), 1);
    EXPECT_EQ (processor->presetPath[1], "User/Other") << "the active slot no longer named it: nothing is loaded";

    // A file removed from outside before the answer: the failure, and the list stays.
    e.slotPresetPath[1] = "User/Other";
    e.confirmAndDeleteCurrent();
    ASSERT_TRUE (userFolder().getChildFile ("Other.zlm").deleteFile());
    // Counted after the file is gone but before the answer, so an equal count afterwards means
    // that the failure took no row away.
    const auto rowsBefore = e.presetRows.size();
    answer (1);
    EXPECT_EQ (topConfirmText(), "Delete Preset|We couldn't delete this preset. Please try again.|OK|");
    EXPECT_EQ (e.presetRows.size(), rowsBefore);
}
