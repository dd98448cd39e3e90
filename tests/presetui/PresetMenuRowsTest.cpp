/*
 * Checks the preset menu model without opening a menu: flat preset rows go through
 * buildPresetMenuEntries, which groups them under folder headers, picks the ticked item and
 * appends the separator, save and delete entries. The tests flatten that result to short strings
 * and compare whole menus. The ordering rule is then tested alone through presetMenuLess, and the
 * entry list is fed on to the row count and height functions, whose results must agree with the
 * folders that are open.
 */
#include "presetui/PresetMenuRows.h"
#include "state/PresetPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace tonvik::presetui;

namespace
{
// Gives path and label the same full path, so the short labels expected below must come from the
// builder.
std::vector<PresetRow> rowsOf (std::initializer_list<const char*> names)
{
    std::vector<PresetRow> rows;
    for (const auto* name : names)
        rows.push_back ({ juce::CharPointer_UTF8 (name), juce::CharPointer_UTF8 (name) });
    return rows;
}

/** "H:FACTORY", "I:Default*" (ticked), "-", "SAVE", "DELETE". */
std::vector<juce::String> describe (const std::vector<PresetMenuEntry>& entries)
{
    std::vector<juce::String> out;
    for (const auto& e : entries)
    {
        switch (e.type)
        {
            case PresetMenuEntry::folder: out.push_back ("H:" + e.label); break;
            case PresetMenuEntry::item: out.push_back ("I:" + e.label + (e.selected ? "*" : "")); break;
            case PresetMenuEntry::separator: out.push_back ("-"); break;
            case PresetMenuEntry::saveAction: out.push_back ("SAVE"); break;
            case PresetMenuEntry::deleteAction: out.push_back ("DELETE"); break;
            default: out.push_back ("?"); break;
        }
    }
    return out;
}

using Lines = std::vector<juce::String>;
} // namespace

TEST (PresetMenuRows, GroupsOrderAndTick)
{
    struct Case { std::vector<PresetRow> rows; const char* active; Lines expected; };
    // Factory leads and the other folders follow regardless of case; within a folder Default comes
    // first and numbers sort by value, so "Tone 2" precedes "Tone 10". A path without a folder
    // lands under USER, but a loose "Default" vanishes when "Factory/Default" exists. No rows at
    // all still give one USER item. The tick needs an exact path: "factory/default" ticks nothing.
    const Case cases[] = {
        { rowsOf ({ "Factory/Default", "Factory/Alpha", "Factory/Zed", "User/Tone 10", "User/Tone 2", "Live/Gig" }), "User/Tone 2",
          { "H:FACTORY", "I:Default", "I:Alpha", "I:Zed", "H:LIVE", "I:Gig", "H:USER", "I:Tone 2*", "I:Tone 10", "-", "SAVE", "DELETE" } },
        { {}, "Factory/Default", { "H:USER", "I:Default", "-", "SAVE", "DELETE" } },
        { rowsOf ({ "Default", "Factory/Default", "Crunch", "Aardvark/x" }), "Factory/Default",
          { "H:FACTORY", "I:Default*", "H:AARDVARK", "I:x", "H:USER", "I:Crunch", "-", "SAVE", "DELETE" } },
        { rowsOf ({ "User/Sets/Crunch", "User/Crunch", "User/crunch" }), "User/crunch",
          { "H:USER", "I:Crunch", "I:Crunch", "I:crunch*", "-", "SAVE", "DELETE" } },
        { rowsOf ({ "Factory/Default" }), "factory/default", { "H:FACTORY", "I:Default", "-", "SAVE", "DELETE" } },
        { rowsOf ({ "zeta/a", "Alpha/b", "Factory/c", "user/d" }), "",
          { "H:FACTORY", "I:c", "H:ALPHA", "I:b", "H:USER", "I:d", "H:ZETA", "I:a", "-", "SAVE", "DELETE" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describe (buildPresetMenuEntries (c.rows, c.active)), c.expected) << c.active;

    // Ids keep the full path even where the label shows just the last part; index 2 is the USER
    // header.
    const auto entries = buildPresetMenuEntries (rowsOf ({ "User/Sets/Crunch", "Live/Gig" }), "");
    EXPECT_EQ (entries[0].id, "Live");
    EXPECT_EQ (entries[1].id, "Live/Gig");
    EXPECT_EQ (entries[3].id, "User/Sets/Crunch");
    EXPECT_TRUE (std::all_of (entries.begin(), entries.end(), [] (const PresetMenuEntry& e) { return e.enabled; }));

    const auto empty = buildPresetMenuEntries ({}, "");
    EXPECT_EQ (empty[0].id, "User");
    EXPECT_EQ (empty[1].id, "Default");
}

TEST (PresetMenuRows, FactoryComparatorIsAStrictWeakOrdering)
{
    std::vector<PresetRow> rows;
    for (const auto& entry : tonvik::state::factoryPresetList())
    {
        const auto path = entry.presetPath.dropLastCharacters (4);
        rows.push_back ({ path, path.fromLastOccurrenceOf ("/", false, false) });
    }
    rows.push_back ({ "Factory/Aardvark", "Aardvark" });
    rows.push_back ({ "Factory/aardvark", "aardvark" });

    // Each row also meets itself here, so the comparator must say false for equal rows, as
    // std::sort requires.
    for (const auto& a : rows)
        for (const auto& b : rows)
            ASSERT_FALSE (presetMenuLess (true, a, b) && presetMenuLess (true, b, a)) << a.path << " / " << b.path;

    std::mt19937 random (7);
    std::vector<juce::String> first;
    for (int round = 0; round < 1000; ++round)
    {
        std::shuffle (rows.begin(), rows.end(), random);
        // Sorting a copy leaves the shuffled rows as the start of the next round.
        auto sorted = rows;
        std::sort (sorted.begin(), sorted.end(), [] (const PresetRow& a, const PresetRow& b) { return presetMenuLess (true, a, b); });

        ASSERT_EQ (sorted.front().path, "Factory/Default");
        // Starts at 2 because Default, pinned at index 0, stands outside the alphabetical order.
        for (size_t i = 2; i < sorted.size(); ++i)
            ASSERT_LE (sorted[i - 1].label.toLowerCase().compareNatural (sorted[i].label.toLowerCase()), 0)
                << sorted[i - 1].label << " / " << sorted[i].label;

        // std::sort is not stable, so one order after 1000 shuffles means no two different rows
        // tie. "Aardvark" and "aardvark" match once lower-cased and need a tie-break.
        std::vector<juce::String> order;
        for (const auto& row : sorted)
            order.push_back (row.path);
        if (round == 0)
            first = order;
        ASSERT_EQ (order, first);
    }
    EXPECT_EQ (first[1], "Factory/Aardvark");
    EXPECT_EQ (first[2], "Factory/aardvark");
    EXPECT_EQ (first[3], "Factory/Agate Sludge");
}

TEST (PresetMenuRows, VisibleRowsAndHeight)
{
    std::vector<PresetRow> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back ({ "User/P" + juce::String (i), "User/P" + juce::String (i) });
    rows.push_back ({ "Factory/Default", "Factory/Default" });
    rows.push_back ({ "Live/Gig", "Live/Gig" });
    const auto entries = buildPresetMenuEntries (rows, "");

    std::map<juce::String, bool> expanded;
    // An empty map counts as everything open: 3 headers, 22 presets and 3 closing entries make 28
    // rows. Unlimited, they would take 28 * 28 + 8 = 792; the expected 288 equals ten rows, so the
    // height stops growing there.
    EXPECT_EQ (visiblePresetMenuRows (entries, expanded), 3 + 22 + 3);
    EXPECT_EQ (presetMenuHeight (visiblePresetMenuRows (entries, expanded)), 288);

    expanded = { { "User", false }, { "Factory", false }, { "Live", false } };
    EXPECT_EQ (visiblePresetMenuRows (entries, expanded), 6);
    EXPECT_EQ (presetMenuHeight (6), 28 * 6 + 8);

    // A folder missing from the map stays open, so closing User hides its 20 presets and leaves
    // the other 2.
    expanded = { { "User", false } };
    EXPECT_EQ (visiblePresetMenuRows (entries, expanded), 3 + 2 + 3);
    EXPECT_EQ (presetMenuHeight (1), 36);
}
