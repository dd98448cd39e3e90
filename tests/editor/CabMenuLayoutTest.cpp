/*
 * Pins down the geometry of the cab list and the state by which a changed list is noticed. Two
 * tests compare exact pixels from tables of row counts and selector rectangles; the third changes
 * a library object step by step and compares snapshots.
 */
#include "editor/CabMenuLayout.h"
#include "irlibrary/UserCabLibraries.h"

#include <gtest/gtest.h>

using namespace tonvik::cabmenu;
using Rect = juce::Rectangle<int>;

TEST (CabMenuLayout, ListHeightShowsAtMostTenRows)
{
    struct Row { int rows; int height; };
    for (const auto& row : { Row { 0, 0 }, Row { 3, 84 }, Row { 6, 168 }, Row { 10, 280 }, Row { 11, 280 }, Row { 28, 280 } })
        EXPECT_EQ (listHeight (row.rows), row.height) << row.rows;
}

TEST (CabMenuLayout, BelowTheSelectorOrAboveItButNeverOverTheHeader)
{
    struct Row
    {
        const char* name;
        Rect selector;
        int rows;
        Rect expected;
    };

    // A menu is the list height plus 8, placed 6 below the selector: 88 + 40 + 6 = 134. At y 306
    // it ends at 352 + 288 = 640, the full height; at 307 it goes above, where 307 - 6 - 288 = 13
    // is raised to 64.
    const Row rows[] = {
        { "cab 1, 25 factory IRs", { 44, 88, 384, 40 }, 28, { 44, 134, 384, 288 } },
        { "cab 2, 3 user IRs", { 560, 88, 384, 40 }, 6, { 560, 134, 384, 176 } },
        { "just fits below", { 44, 306, 384, 40 }, 28, { 44, 352, 384, 288 } },
        { "one pixel too low: above", { 44, 307, 384, 40 }, 28, { 44, 64, 384, 288 } },
        { "near the bottom: above", { 44, 560, 384, 40 }, 6, { 44, 378, 384, 176 } },
    };

    for (const auto& row : rows)
        EXPECT_EQ (placeMenu (row.selector, 640, row.rows), row.expected) << row.name;
}

TEST (CabMenuLayout, ListStateFollowsModeAndBankVersion)
{
    UserCabLibraries libraries;
    const auto start = ListState::of (libraries, 2);
    EXPECT_FALSE (start.userMode);

    libraries.activeIndex[1] = 2;
    const auto user = ListState::of (libraries, 2);
    EXPECT_TRUE (user.userMode);
    EXPECT_NE (user, start);
    // Equal to cab 2's first snapshot, so the state carries no cab number.
    EXPECT_EQ (ListState::of (libraries, 1), start) << "cab 1 is untouched";

    libraries.banks[1].publish ({});
    EXPECT_NE (ListState::of (libraries, 2), user);
    EXPECT_EQ (ListState::of (libraries, 2).bankVersion, start.bankVersion + 1);
}
