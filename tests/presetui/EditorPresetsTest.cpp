/*
 * Drives a plugin editor through preset loads, steps, slot switches, the state menu, commands and
 * keys, then compares the shown name, the parameters and the per-slot state. That state sits in
 * arrays indexed by slot, 0 for A and 1 for B, in the editor and partly in the processor, which
 * carries it across a close and reopen. After a parameter edit the tests call later() before they
 * read the unsaved mark, while a loaded name is checked straight after the load.
 */
#include "EditorPresetFixture.h"

#include "editor/EditorShortcuts.h"
#include "support/HangBound.h"
#include "presetui/StateClipboard.h"
#include "ui/StateMenu.h"

namespace
{
using EditorPresets = tonvik::test::EditorPresetFixture;
namespace commands = tonvik::editor::commands;

// Counts callbacks so that a value which flips and flips back is still noticed. The counter is
// atomic because JUCE calls parameterChanged on whichever thread changes the parameter.
struct ChangeCounter : juce::AudioProcessorValueTreeState::Listener
{
    void parameterChanged (const juce::String&, float) override { ++changes; }
    std::atomic<int> changes { 0 };
};
} // namespace

TEST_F (EditorPresets, NameAndUnsavedMarkThroughEditsLoadsAndSlotSwitches)
{
    writePreset ("Crunch", 70.0f);
    auto& e = openEditor();
    EXPECT_EQ (shownName(), " Default ");
    const auto factoryPush = parameter ("push").convertFrom0to1 (parameter ("push").getValue());

    setPlain ("push", 30.0f);
    later();
    EXPECT_EQ (shownName(), " Default * ");
    // The mark follows a comparison with the slot's baseline rather than the fact that something
    // was touched, so putting the old value back clears it.
    setPlain ("push", factoryPush);
    later();
    EXPECT_EQ (shownName(), " Default ");

    e.loadPresetByName ("User/Crunch");
    EXPECT_EQ (shownName(), " Crunch ");
    EXPECT_NEAR (parameter ("push").convertFrom0to1 (parameter ("push").getValue()), 70.0f, 0.01f);
    EXPECT_EQ (processor->presetPath[0], "User/Crunch");
    // The load itself moved parameters; a further wait shows that those changes are not taken for
    // an edit.
    later();
    EXPECT_EQ (shownName(), " Crunch ");

    setPlain ("push", 10.0f);
    later();
    EXPECT_EQ (shownName(), " Crunch * ");

    e.handleCommandMessage (commands::switchSlot);
    later();
    EXPECT_EQ (activeSlot(), 1);
    EXPECT_EQ (shownName(), " Default ");

    // Slot A comes back with its name, its edited value and its baseline: the mark is still there,
    // and 70, the value stored in Crunch, removes it.
    e.handleCommandMessage (commands::switchSlot);
    later();
    EXPECT_EQ (shownName(), " Crunch * ");
    setPlain ("push", 70.0f);
    later();
    EXPECT_EQ (shownName(), " Crunch ");
}

TEST_F (EditorPresets, SteppingWrapsAndPassesCasePairs)
{
    // Crunch and crunch are two files only on a case-sensitive file system; elsewhere the second
    // write would land on the first.
    for (const auto* name : { "P", "Q", "R", "Crunch", "crunch" })
        writePreset (name, 40.0f);
    auto& e = openEditor();

    struct Case { const char* from; int direction; const char* expected; };
    // The User rows sort as Crunch, crunch, P, Q, R after the factory rows. R is therefore the
    // last row and +1 wraps to row 0, while an unlisted name stands for row 0, so +1 from it gives
    // row 1, Bedroom Hero.
    const Case cases[] = {
        { "User/Q", +1, "User/R" },
        { "User/Q", -1, "User/P" },
        { "User/Crunch", +1, "User/crunch" },
        { "User/crunch", +1, "User/P" },
        { "User/crunch", -1, "User/Crunch" },
        { "User/R", +1, "Factory/Agate Sludge" }, // wraps to the first row
        { "Factory/Agate Sludge", -1, "User/R" },
        { "User/Gone", +1, "Factory/Bedroom Hero" }, // not listed: counts as the first row
    };

    for (const auto& c : cases)
    {
        e.slotPresetPath[0] = c.from;
        e.stepPreset (c.direction);
        EXPECT_EQ (activeName(), c.expected) << c.from << ' ' << c.direction;
    }
    EXPECT_EQ (e.presetRows.front().path, "Factory/Agate Sludge") << "the list's own order; the menu puts Default first";
}

TEST_F (EditorPresets, APresetRemovedFromOutsideIsSkippedAtTheNextStep)
{
    for (const auto* name : { "P", "Q", "R" })
        writePreset (name, 40.0f);
    auto& e = openEditor();
    e.loadPresetByName ("User/P");
    ASSERT_EQ (activeName(), "User/P");

    ASSERT_TRUE (userFolder().getChildFile ("Q.zlm").deleteFile());
    e.stepPreset (+1);
    EXPECT_EQ (activeName(), "User/P") << "the load of Q fails";
    EXPECT_EQ (shownName(), " P ");

    // The first step still found Q in the rows. Starting from P again, this one reaches R, so the
    // list has dropped Q in between.
    e.stepPreset (+1);
    EXPECT_EQ (activeName(), "User/R");
}

TEST_F (EditorPresets, LoadsKeepTheBypassAndAFailedLoadChangesNothing)
{
    // The bypass differs while each file is written, so if a load applied a stored bypass, one of
    // the two files would flip the parameter whichever state the loop sets.
    setPlain ("bypassOn", 0.0f);
    writePreset ("Off", 40.0f);
    setPlain ("bypassOn", 1.0f);
    writePreset ("On", 60.0f);

    auto& e = openEditor();
    ChangeCounter bypassChanges;
    processor->apvts.addParameterListener ("bypassOn", &bypassChanges);

    for (const auto bypassed : { true, false })
    {
        setPlain ("bypassOn", bypassed ? 1.0f : 0.0f);
        bypassChanges.changes = 0;
        for (const auto* name : { "User/Off", "User/On" })
        {
            e.loadPresetByName (name);
            EXPECT_EQ (activeName(), name);
            EXPECT_EQ (parameter ("bypassOn").getValue() > 0.5f, bypassed) << name;
        }
        // Equal values after each load would miss a brief flip during it; a count of zero rules
        // that out.
        EXPECT_EQ (bypassChanges.changes.load(), 0);
    }

    setPlain ("push", 11.0f);
    later();
    ASSERT_EQ (shownName(), " On * ");
    const auto baseline = e.slotBaseline[0];
    e.loadPresetByName ("User/Missing");
    EXPECT_EQ (activeName(), "User/On");
    EXPECT_EQ (shownName(), " On * ");
    EXPECT_TRUE (e.slotDirty[0].load());
    EXPECT_EQ (e.slotBaseline[0], baseline);
    EXPECT_EQ (processor->presetPath[0], "User/On");

    // The counter is a local object, so it has to be unregistered before it goes out of scope.
    processor->apvts.removeParameterListener ("bypassOn", &bypassChanges);
}

TEST_F (EditorPresets, TheInactiveSlotNeverTakesTheLiveValuesAsItsBaseline)
{
    {
        auto& e = openEditor();
        setPlain ("push", 20.0f);
        // Slot A is live with push at 20 while the menu belongs to B. Resetting B must not record
        // a baseline, since the live values at this point are A's.
        e.showStateContextMenuForSlot (1, e.slotBButton);
        auto* box = dynamic_cast<juce::CallOutBox*> (e.stateMenuCallout.get());
        ASSERT_NE (box, nullptr);
        auto* menu = dynamic_cast<ZlmDialog::ZlmStateMenu*> (box->getChildComponent (0));
        ASSERT_NE (menu, nullptr);
        menu->buttons[3].onClick(); // reset B
        EXPECT_FALSE (processor->slotHasBaseline[1].load());
    }
    // The editor reference above is dead after close(), hence the inner block; the processor lives
    // on and is what the next editor starts from.
    close();
    setPlain ("push", 20.0f);

    auto& reopened = openEditor();
    EXPECT_FALSE (processor->slotHasBaseline[1].load());
    EXPECT_FALSE (reopened.slotHasBaseline[1].load());

    // Now the live values belong to B, so its baseline can be taken. The edits below prove that it
    // holds the defaults and not A's 20: 90 sets the mark and the default clears it.
    reopened.handleCommandMessage (commands::switchSlot);
    later();
    EXPECT_TRUE (reopened.slotHasBaseline[1].load());
    EXPECT_EQ (shownName(), " Default ");
    setPlain ("push", 90.0f);
    later();
    EXPECT_EQ (shownName(), " Default * ");
    setPlain ("push", plainDefault ("push"));
    later();
    EXPECT_EQ (shownName(), " Default ");
}

TEST_F (EditorPresets, StateMenuActionsInBothSlots)
{
    {
        // The clipboard is one instance for the whole process, so a state copied by an earlier
        // test would enable Paste. The block releases the lock before the editor is used.
        auto& clipboard = tonvik::presetui::StateClipboard::instance();
        const juce::ScopedLock cl (clipboard.lock);
        clipboard.slotState.reset();
    }
    writePreset ("Crunch", 70.0f);
    auto& e = openEditor();
    e.loadPresetByName ("User/Crunch");
    setPlain ("bypassOn", 1.0f);

    const auto openMenu = [&] (int slot) -> ZlmDialog::ZlmStateMenu*
    {
        e.showStateContextMenuForSlot (slot, slot == 0 ? e.slotAButton : e.slotBButton);
        auto* box = dynamic_cast<juce::CallOutBox*> (e.stateMenuCallout.get());
        return box != nullptr ? dynamic_cast<ZlmDialog::ZlmStateMenu*> (box->getChildComponent (0)) : nullptr;
    };

    auto* menu = openMenu (0);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getWidth(), 160);
    EXPECT_EQ (menu->getHeight(), 128);
    juce::StringArray texts;
    for (auto& b : menu->buttons)
        texts.add (b.getButtonText());
    EXPECT_EQ (texts, juce::StringArray ({ "Copy A to B", "Copy state", "Paste state", "Reset to default" }));
    EXPECT_FALSE (menu->buttons[2].isEnabled());

    menu->buttons[0].onClick(); // copy A to B
    EXPECT_EQ (e.slotPresetPath[1], "User/Crunch");
    EXPECT_TRUE (e.buttonFlashOverlay.isVisible());
    EXPECT_EQ (e.buttonFlashOverlay.getBounds(), e.slotBButton.getBounds());
    EXPECT_EQ (e.buttonFlashOverlay.getFlashesLeft(), 2);

    menu = openMenu (1);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->buttons[0].getButtonText(), "Copy B to A");
    menu->buttons[3].onClick(); // reset B (inactive)
    EXPECT_EQ (e.slotPresetPath[1], "Factory/Default");
    EXPECT_NEAR (parameter ("push").convertFrom0to1 (parameter ("push").getValue()), 70.0f, 0.01f);

    // B was just reset to Default, so finding Crunch there afterwards can only come from the
    // paste.
    menu = openMenu (0);
    menu->buttons[1].onClick(); // copy state of A
    menu = openMenu (1);
    EXPECT_TRUE (menu->buttons[2].isEnabled());
    menu->buttons[2].onClick(); // paste into B
    EXPECT_EQ (e.slotPresetPath[1], "User/Crunch");

    menu = openMenu (0);
    menu->buttons[3].onClick(); // reset A (active)
    EXPECT_EQ (shownName(), " Default ");
    EXPECT_EQ (parameter ("push").getValue(), parameter ("push").getDefaultValue());
    EXPECT_GT (parameter ("bypassOn").getValue(), 0.5f) << "the bypass is not part of a slot";
    EXPECT_FALSE (e.slotDirty[0].load());
}

TEST_F (EditorPresets, Commands)
{
    writePreset ("P", 40.0f);
    writePreset ("Q", 60.0f);
    auto& e = openEditor();
    e.loadPresetByName ("User/P");

    e.handleCommandMessage (commands::nextPreset);
    EXPECT_EQ (activeName(), "User/Q");
    e.handleCommandMessage (commands::previousPreset);
    EXPECT_EQ (activeName(), "User/P");

    const auto eqBefore = parameter ("cabEqBypass").getValue();
    e.handleCommandMessage (commands::toggleEqBypass);
    EXPECT_NE (parameter ("cabEqBypass").getValue() > 0.5f, eqBefore > 0.5f);

    e.handleCommandMessage (commands::copySlot);
    EXPECT_EQ (e.slotPresetPath[1], "User/P");
    EXPECT_EQ (e.buttonFlashOverlay.getBounds(), e.slotBButton.getBounds());

    const auto settingsShown = e.settingsPanel.isVisible();
    e.handleCommandMessage (commands::toggleSettings);
    EXPECT_NE (e.settingsToggleButton.getToggleState(), settingsShown);
    EXPECT_EQ (e.settingsToggleButton.getButtonText(), settingsShown ? "+" : "-");

    e.handleCommandMessage (commands::switchSlot);
    EXPECT_EQ (activeSlot(), 1);
    EXPECT_TRUE (e.slotBButton.isActive());
    EXPECT_FALSE (e.slotAButton.isActive());

    // These five ids must leave slot and preset alone. The name is still User/P on slot B because
    // copySlot put it there before the switch.
    for (int id = commands::base + 4; id <= commands::base + 8; ++id)
        e.handleCommandMessage (id);
    EXPECT_EQ (activeSlot(), 1);
    EXPECT_EQ (activeName(), "User/P");
}

TEST_F (EditorPresets, KeysReachTheCommandsOnlyWhenAllowed)
{
    auto& e = openEditor();
    auto* keys = e.keyListener.get();
    ASSERT_NE (keys, nullptr);
    const juce::KeyPress a ('A', 0, 'a');

    EXPECT_TRUE (keys->keyPressed (a, &e));
    EXPECT_EQ (activeSlot(), 1);

    // A return of false tells JUCE that the key was not consumed. Three refusals follow, for an
    // open modal, for the setting at 2 and for Ctrl, and the slot check after them shows that none
    // switched it.
    e.modalDepth = 1;
    EXPECT_FALSE (keys->keyPressed (a, &e));
    e.modalDepth = 0;

    processor->uiShortcutsEnabled = 2;
    EXPECT_FALSE (keys->keyPressed (a, &e));
    processor->uiShortcutsEnabled = 1;

    EXPECT_FALSE (keys->keyPressed (juce::KeyPress ('A', juce::ModifierKeys::ctrlModifier, 'a'), &e));
    EXPECT_EQ (activeSlot(), 1);
    EXPECT_TRUE (keys->keyPressed (juce::KeyPress ('A', juce::ModifierKeys::shiftModifier, 'A'), &e));
    EXPECT_EQ (activeSlot(), 0);
}

TEST_F (EditorPresets, TheEditorOpensAtOnceWhateverThePresetTreeHolds)
{
    using tonvik::test::hangBound;
    using tonvik::test::millisecondsOf;
    // Opening never waits for the walk through the preset tree, and closing stops the walk.
    writePreset ("Crunch", 40.0f);

    // The control: the same editor over a plain tree, after a first opening paid for what is loaded once.
    open();
    close();
    double plainOpen = 0.0, plainClose = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        plainOpen = std::max (plainOpen, millisecondsOf ([&] { open(); }));
        plainClose = std::max (plainClose, millisecondsOf ([&] { close(); }));
    }

    // make builds the tree and reports whether it worked. atLeastRows enters the check minus one:
    // 2 asks for one row beyond the factory rows, 5001 asks for 5000.
    struct Case { const char* what; std::function<bool()> make; size_t atLeastRows; };
    const Case cases[] = {
        { "User/usr -> /usr", [&] { return juce::File ("/usr").createSymbolicLink (userFolder().getChildFile ("usr"), true); }, 2 },
        { "User/root -> /", [&] { return juce::File ("/").createSymbolicLink (userFolder().getChildFile ("root"), true); }, 2 },
        { "5,000 presets", [&]
          {
              const auto bytes = userFolder().getChildFile ("Crunch.zlm").loadFileAsString();
              for (int i = 0; i < 5000; ++i)
                  if (! userFolder().getChildFile ("Bank/Tone " + juce::String (i) + ".zlm").replaceWithText (bytes))
                      return false;
              return true;
          }, 5001 },
    };
    const auto factoryRows = tonvik::presetui::factoryPresetRows().size();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        userFolder().getChildFile ("Bank").createDirectory();
        ASSERT_TRUE (c.make());

        // Closed while its scan runs, then opened again and left to finish.
        const auto opening = millisecondsOf ([&] { open(); });
        EXPECT_EQ (editor->presetRows.size(), factoryRows) << "the factory presets until the scan ends";
        const auto closing = millisecondsOf ([&] { close(); });
        EXPECT_LT (opening, hangBound (plainOpen)) << "a plain tree: " << plainOpen << " ms";
        EXPECT_LT (closing, hangBound (plainClose)) << "a plain tree: " << plainClose << " ms";

        auto& e = open();
        ASSERT_TRUE (tonvik::test::finishPresetScan (e, 60000));
        EXPECT_GE (e.presetRows.size(), factoryRows + c.atLeastRows - 1);
        EXPECT_GE (tonvik::presetui::findPresetRow (e.presetRows, "User/Crunch"), 0);
        EXPECT_GE (tonvik::presetui::findPresetRow (e.presetRows, "Factory/Default"), 0);
        e.slotPresetPath[0] = "User/Crunch";
        // Bank sorts before Crunch and numbers sort by value, so Tone 4999 is the row before it.
        // The linked folders root and usr sort after Crunch, which leaves the last factory row as
        // its predecessor.
        e.stepPreset (-1);
        EXPECT_EQ (activeName(), c.atLeastRows > 2 ? juce::String ("User/Bank/Tone 4999")
                                                   : tonvik::presetui::factoryPresetRows().back().path) << "previous row";
        close();

        // deleteRecursively does not follow symbolic links by default, so this removes the link
        // and leaves its target alone.
        userFolder().deleteRecursively();
        userFolder().createDirectory();
        writePreset ("Crunch", 40.0f);
    }
}
