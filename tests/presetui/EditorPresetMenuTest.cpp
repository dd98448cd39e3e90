/*
 * Drives the editor's preset menu through the editor's own calls, then reads the rows, selection
 * and bounds of the live callout. The fixture supplies a user folder that starts empty and a clock
 * that moves only when a test moves it, so the reopen guard can be checked to the millisecond.
 * Presets are written before the editor opens, so that its scan can find them.
 */
#include "EditorPresetFixture.h"

#include "editor/EditorShortcuts.h"
#include "ui/ListCallout.h"

namespace
{
using EditorPresetMenu = tonvik::test::EditorPresetFixture;
using Row = ZlmDialog::PresetCalloutContent::Row;
} // namespace

namespace tonvik::test
{
// Either lookup gives null while no callout is open, so a test asserts on the result before using
// it.
struct MenuProbe
{
    static juce::CallOutBox* box (TonvikAudioProcessorEditor& e) { return dynamic_cast<juce::CallOutBox*> (e.presetCallout.get()); }
    static ZlmDialog::PresetCalloutContent* content (TonvikAudioProcessorEditor& e)
    {
        auto* b = box (e);
        return b != nullptr ? dynamic_cast<ZlmDialog::PresetCalloutContent*> (b->getChildComponent (0)) : nullptr;
    }
};
} // namespace tonvik::test

using tonvik::test::MenuProbe;

TEST_F (EditorPresetMenu, OpensUnderThePresetControlsWithTheListAndActions)
{
    // Written in this order because plain text sorting would also put "Tone 10" first; the rows
    // below must come in number order, 2 before 10.
    writePreset ("Tone 10", 40.0f);
    writePreset ("Tone 2", 40.0f);
    auto& e = openEditor();
    e.showStateContextMenuForSlot (0, e.slotAButton);
    ASSERT_NE (e.stateMenuCallout.get(), nullptr);

    e.togglePresetCallout();
    auto* content = MenuProbe::content (e);
    ASSERT_NE (content, nullptr);
    EXPECT_FALSE (e.stateMenuCallout != nullptr && e.stateMenuCallout->isVisible()) << "the state menu closes";

    tonvik::test::pumpMessagesFor (100);
    EXPECT_EQ (MenuProbe::box (e)->getBounds(), juce::Rectangle<int> (172, 55, 584, 288));
    for (auto* b : { &e.prevPresetButton, &e.presetNameButton, &e.nextPresetButton })
        EXPECT_TRUE ((bool) b->getProperties()["menuHoverLock"]);

    const auto& rows = content->allRows;
    ASSERT_GE (rows.size(), 6u);
    EXPECT_EQ (rows[0].type, Row::folder);
    EXPECT_EQ (rows[0].label, "FACTORY");
    EXPECT_EQ (rows[1].id, "Factory/Default");
    EXPECT_TRUE (rows[1].selected);
    EXPECT_EQ (rows[2].label, "Agate Sludge");
    // Counted from the end, so the number of factory presets does not matter: the USER header, two
    // presets, the separator and two actions make the last six rows.
    const auto tail = rows.size();
    EXPECT_EQ (rows[tail - 6].label, "USER");
    EXPECT_EQ (rows[tail - 5].label, "Tone 2");
    EXPECT_EQ (rows[tail - 4].label, "Tone 10");
    EXPECT_EQ (rows[tail - 3].type, Row::separator);
    EXPECT_EQ (rows[tail - 2].type, Row::saveAction);
    EXPECT_EQ (rows[tail - 1].type, Row::deleteAction);
    EXPECT_FALSE (content->deleteEnabled) << "a factory preset";

    // Picking closes the menu, so `rows` and `content` must not be used after this; the content is
    // fetched again once the menu reopens.
    content->onPick ("User/Tone 2");
    EXPECT_EQ (activeName(), "User/Tone 2");
    EXPECT_EQ (e.presetCallout.get(), nullptr);

    // Moves past the reopen guard, which would otherwise swallow the next toggle.
    now += 1000;
    e.togglePresetCallout();
    content = MenuProbe::content (e);
    ASSERT_NE (content, nullptr);
    EXPECT_TRUE (content->deleteEnabled);
    EXPECT_TRUE (content->allRows[content->allRows.size() - 5].selected);
}

TEST_F (EditorPresetMenu, ReopenGuardAcrossTheCounterWrap)
{
    auto& e = openEditor();
    for (const juce::uint32 start : { 7'000'000u, 0xFFFFFF00u })
    {
        now = start;
        e.togglePresetCallout();
        ASSERT_NE (MenuProbe::box (e), nullptr) << start;
        e.togglePresetCallout(); // closes
        ASSERT_EQ (e.presetCallout.get(), nullptr);

        // Opening and closing both ran at `start`, so 219 ms have passed here and the toggle is
        // ignored; at 220 the menu opens again.
        now = start + 219;
        e.togglePresetCallout();
        EXPECT_EQ (e.presetCallout.get(), nullptr) << "inside the 220 ms guard";
        now = start + 220;
        e.handleCommandMessage (tonvik::editor::commands::togglePresetMenu);
        EXPECT_NE (e.presetCallout.get(), nullptr) << start;
        // A menu left open would make the next round's first toggle close it.
        e.dismissPresetCallout();
        tonvik::test::pumpMessagesFor (20);
    }
}

TEST_F (EditorPresetMenu, FoldedFoldersStayFoldedAndSizeTheMenu)
{
    auto& e = openEditor();
    e.presetFolderExpanded["Factory"] = false;
    e.presetFolderExpanded["User"] = false;
    e.togglePresetCallout();
    ASSERT_NE (MenuProbe::box (e), nullptr);
    tonvik::test::pumpMessagesFor (50);
    // The user folder is empty and adds no header: four rows of 28 plus 8 give 120.
    EXPECT_EQ (MenuProbe::box (e)->getHeight(), 28 * (1 + 3) + 8) << "one folder header, separator and actions";
    EXPECT_FALSE (e.presetFolderExpanded["Factory"]);
}

TEST_F (EditorPresetMenu, AMenuOpenWhileThePresetsAreScannedListsThemWhenTheScanEnds)
{
    writePreset ("Late", 40.0f);
    // Not openEditor(), which would finish the scan before the menu opens.
    auto& e = open();
    e.millisecondClock = [this] { return now; };
    e.togglePresetCallout();
    auto* content = MenuProbe::content (e);
    ASSERT_NE (content, nullptr);
    const auto listed = [&]
    {
        return std::any_of (content->visibleRows.begin(), content->visibleRows.end(),
                            [] (const Row& row) { return row.id == "User/Late"; });
    };
    EXPECT_FALSE (listed()) << "the factory presets until the scan ends";
    EXPECT_EQ (content->allRows[1].id, "Factory/Default");

    ASSERT_TRUE (tonvik::test::finishPresetScan (e));
    // The same content object must take the new rows in place.
    ASSERT_EQ (MenuProbe::content (e), content);
    EXPECT_TRUE (listed());
    // No selection is -1, which would index far outside the rows once cast.
    ASSERT_GE (content->list.getSelectedRow(), 0);
    EXPECT_EQ (content->visibleRows[(size_t) content->list.getSelectedRow()].id, "Factory/Default");
}
