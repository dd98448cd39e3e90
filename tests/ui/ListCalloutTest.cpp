/*
 * Builds the preset callout's content without opening a window and checks its height, scrolling,
 * folding, clicks, banner and hover. Rows go in as a plain vector, clicks go straight to
 * listBoxItemClicked, and the callbacks record into a Calls object that the test reads afterwards.
 * Layout figures rest on rows of 28 pixels and a margin of 4 above and below. The banner depends
 * on a static flag of PresetManager, so each test sets that flag with a guard before it builds
 * content.
 */
#include "state/PresetManager.h"
#include "ui/ListCallout.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Content = ZlmDialog::PresetCalloutContent;
using Row = Content::Row;

// A folder has no id: its label is the key in the map of open folders.
Row folder (const char* label) { return { Row::folder, {}, label, false, true }; }
// The label doubles as the id, so a recorded pick can be compared with the text of the row.
Row item (const char* label, bool ticked = false, bool enabled = true) { return { Row::item, label, label, ticked, enabled }; }
Row separator() { return { Row::separator, {}, {}, false, true }; }

struct Calls
{
    std::vector<juce::String> picks;
    int saves = 0, deletes = 0, dismissals = 0;
};

// The callbacks keep a reference to `calls`, and the content keeps the pointer to `folders`. Both
// must outlive the returned object.
std::unique_ptr<Content> make (std::vector<Row> rows, Calls& calls, bool deleteEnabled = true,
                               std::map<juce::String, bool>* folders = nullptr)
{
    auto c = std::make_unique<Content> (
        std::move (rows), [&calls] (const juce::String& id) { calls.picks.push_back (id); },
        [&calls] { ++calls.saves; }, [&calls] { ++calls.deletes; }, deleteEnabled, folders,
        [&calls] { ++calls.dismissals; });
    c->setSize (300, c->getHeight()); // the owner gives the width; the first layout follows
    return c;
}

// The default of -1 matches no index, so no row is ticked.
std::vector<Row> numbered (int count, int ticked = -1)
{
    std::vector<Row> rows;
    static std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        rows.push_back ({ Row::item, "id" + juce::String (i), "Preset " + juce::String (i), i == ticked, true });
    return rows;
}

// Flattens the rows now shown into one string, so a single comparison checks both their order and
// their number. Separators and the two actions get fixed words because the tests give them no
// label.
juce::String visible (const Content& c)
{
    juce::StringArray out;
    for (const auto& r : c.visibleRows)
        out.add (r.type == Row::separator ? "--" : r.type == Row::saveAction ? "save" : r.type == Row::deleteAction ? "delete" : r.label);
    return out.joinIntoString (",");
}

// The flag is shared by the whole process, so the old value is put back even when an assertion
// leaves the test early.
struct ScopedFactoryFailure
{
    explicit ScopedFactoryFailure (bool failed) : saved (PresetManager::factoryInstallFailed.load())
    {
        PresetManager::factoryInstallFailed = failed;
    }
    ~ScopedFactoryFailure() { PresetManager::factoryInstallFailed = saved; }
    bool saved;
};

TEST (ListCallout, HeightFollowsTheVisibleRowsUpToTen)
{
    ScopedFactoryFailure noBanner (false);
    Calls calls;
    struct Case { int rows; int height; };
    // Three rows give 3 * 28 + 8 = 92. From ten rows on the height stays at 10 * 28 + 8 = 288 and
    // the list scrolls.
    for (const auto c : { Case { 1, 36 }, Case { 3, 92 }, Case { 10, 288 }, Case { 25, 288 } })
    {
        auto content = make (numbered (c.rows), calls);
        EXPECT_EQ (content->getHeight(), c.height) << c.rows;
        // The margin of 4 on each side leaves 300 - 8 = 292 for the width.
        EXPECT_EQ (content->list.getBounds(), juce::Rectangle<int> (4, 4, 292, c.height - 8));
        EXPECT_EQ (content->list.getName(), "PresetList");
    }
}

TEST (ListCallout, FirstScrollPutsTheRowAboveTheTickedItemAtTheTop)
{
    ScopedFactoryFailure noBanner (false);
    Calls calls;
    // Row 7 puts row 6 on top, which leaves one row of context above the ticked one. Rows 0 and 1
    // both stop at the start. Row 24 would ask for 23, but with 25 rows and ten visible the limit
    // is 25 - 10 = 15.
    for (const auto [ticked, top] : { std::pair { 7, 6 }, { 0, 0 }, { 1, 0 }, { 12, 11 }, { 24, 15 } }) // the last 10 rows cannot scroll higher than row 15
    {
        auto content = make (numbered (25, ticked), calls);
        EXPECT_EQ (content->list.getViewport()->getViewPositionY(), top * Content::rowHeight) << ticked;
        EXPECT_EQ (content->list.getSelectedRow(), ticked);
    }
}

TEST (ListCallout, FoldersFoldTheirItemsAndKeepTheirStateInTheOwnersMap)
{
    ScopedFactoryFailure noBanner (false);
    Calls calls;
    // "User" starts folded and "Factory" is missing from the map, which covers a remembered state
    // and a new key in one go.
    std::map<juce::String, bool> folders { { "User", false } };
    std::vector<Row> rows { folder ("Factory"), item ("Clean", true), item ("Crunch"), separator(),
                            folder ("User"), item ("Mine"), separator(),
                            { Row::saveAction, {}, {}, false, true }, { Row::deleteAction, {}, {}, false, true } };
    auto content = make (rows, calls, true, &folders);
    // Nine rows go in and eight show: "Mine" is hidden because its folder is folded. The
    // separators do not belong to a folder and stay.
    EXPECT_EQ (visible (*content), "Factory,Clean,Crunch,--,User,--,save,delete");
    EXPECT_TRUE (folders.at ("Factory")); // a new key starts open
    EXPECT_EQ (content->getHeight(), 8 * 28 + 8);

    // The index counts visible rows, not the rows passed in.
    content->listBoxItemClicked (0, tonvik::test::mouseEventOn (*content, {}));
    EXPECT_FALSE (folders.at ("Factory"));
    EXPECT_EQ (visible (*content), "Factory,--,User,--,save,delete");
    EXPECT_EQ (content->getHeight(), 6 * 28 + 8);
    EXPECT_TRUE (calls.picks.empty());
    EXPECT_EQ (calls.dismissals, 0);

    // With "Factory" folded, "User" has moved up from visible row 4 to row 2.
    content->listBoxItemClicked (2, tonvik::test::mouseEventOn (*content, {}));
    EXPECT_EQ (visible (*content), "Factory,--,User,Mine,--,save,delete");
}

TEST (ListCallout, ClicksPickSaveDeleteAndClose)
{
    ScopedFactoryFailure noBanner (false);
    struct Case { const char* what; bool deleteEnabled; int row; const char* pick; int saves, deletes, dismissals; };
    // Rows 0 to 5 are Clean, Crunch, Broken, the separator, save and delete. A disabled item
    // ignores the click and leaves the callout open, while a disabled delete closes it without
    // calling the delete callback. Row 9 lies past the end and must do nothing.
    const Case cases[] = {
        { "enabled item", true, 1, "Crunch", 0, 0, 1 },
        { "disabled item", true, 2, nullptr, 0, 0, 0 },
        { "separator", true, 3, nullptr, 0, 0, 0 },
        { "save", true, 4, nullptr, 1, 0, 1 },
        { "delete", true, 5, nullptr, 0, 1, 1 },
        { "disabled delete", false, 5, nullptr, 0, 0, 1 },
        { "past the rows", true, 9, nullptr, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        Calls calls;
        auto content = make ({ item ("Clean", true), item ("Crunch"), item ("Broken", false, false), separator(),
                               { Row::saveAction, {}, {}, false, true }, { Row::deleteAction, {}, {}, false, true } },
                             calls, c.deleteEnabled);
        content->listBoxItemClicked (c.row, tonvik::test::mouseEventOn (*content, {}));
        EXPECT_EQ (calls.picks.size(), c.pick != nullptr ? 1u : 0u) << c.what;
        // The second condition keeps a failed size check from turning into a read of an empty
        // vector.
        if (c.pick != nullptr && ! calls.picks.empty())
            EXPECT_EQ (calls.picks[0], c.pick) << c.what;
        EXPECT_EQ (calls.saves, c.saves) << c.what;
        EXPECT_EQ (calls.deletes, c.deletes) << c.what;
        EXPECT_EQ (calls.dismissals, c.dismissals) << c.what;
        // A click that does nothing useful must not move the highlight away from the current
        // preset either.
        if (c.pick == nullptr && c.saves == 0 && c.deletes == 0)
            EXPECT_EQ (content->list.getSelectedRow(), 0) << c.what; // the ticked item stays selected
    }
}

// The pick callback destroys the content while its click handler is still running. After the
// callback the handler may not touch its members or call dismiss unless it has made sure that the
// object still exists.
TEST (ListCallout, APickThatDeletesTheListDoesNotCloseItAgain)
{
    ScopedFactoryFailure noBanner (false);
    int dismissals = 0;
    // Declared before it is built so that the callback can capture the pointer and reset it.
    std::unique_ptr<Content> content;
    content = std::make_unique<Content> (std::vector<Row> { item ("A"), item ("B") },
                                         [&] (const juce::String&) { content.reset(); }, nullptr, nullptr, false,
                                         nullptr, [&] { ++dismissals; });
    content->setSize (300, content->getHeight());
    content->listBoxItemClicked (1, tonvik::test::mouseEventOn (*content, {}));
    EXPECT_EQ (content, nullptr);
    EXPECT_EQ (dismissals, 0);
}

TEST (ListCallout, BannerTakesAtMostHalfTheInnerHeight)
{
    Calls calls;
    // The limits are half the inner height: 14 pixels for one row, 42 for three and 140 for
    // twelve, which are capped at ten. The last case checks that the banner stays hidden when
    // nothing failed.
    for (const auto [rows, failed] : { std::pair { 3, true }, { 12, true }, { 1, true }, { 12, false } })
    {
        ScopedFactoryFailure flag (failed);
        auto content = make (numbered (rows), calls);
        const auto inner = content->getHeight() - 8;
        EXPECT_EQ (content->banner.isVisible(), failed) << rows;
        EXPECT_EQ (content->getHeight(), juce::jmin (10, rows) * 28 + 8); // not grown for the banner
        if (failed)
        {
            EXPECT_EQ (content->banner.getText(), Content::bannerText());
            EXPECT_LE (content->banner.getHeight(), inner / 2) << rows;
            EXPECT_GT (content->banner.getHeight(), 0);
            // The banner takes its room from the list: the list starts right below it and still
            // ends at the lower margin.
            EXPECT_EQ (content->list.getY(), 4 + content->banner.getHeight());
            EXPECT_EQ (content->list.getBottom(), content->getHeight() - 4);
        }
    }
}

TEST (ListCallout, HoverMapsPointsToRowsAndNothingAboveTheList)
{
    ScopedFactoryFailure noBanner (false);
    Calls calls;
    auto content = make (numbered (25), calls);
    auto& list = content->list;
    // Scrolls by 84 pixels, so row 3 is at the top of the list.
    list.getViewport()->setViewPosition (0, 3 * 28);

    struct Case { juce::Point<int> at; int row; };
    // Points are in the list's own coordinates. The negative heights matter most: adding the
    // scroll offset to -1 gives 83, which would wrongly name the hidden row 2. The right edge is
    // exclusive, so x equal to the width is outside.
    const Case cases[] = {
        { { 10, 0 }, 3 }, { { 10, 27 }, 3 }, { { 10, 28 }, 4 }, { { 10, -1 }, -1 }, { { 10, -27 }, -1 },
        { { -1, 10 }, -1 }, { { list.getWidth(), 10 }, -1 }, { { 10, 28 * 30 }, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (list.rowAtPoint (c.at), c.row) << c.at.toString();

    // An event that arrives from the scrolled rows is taken in the list's coordinates.
    auto* rows = list.getViewport()->getViewedComponent();
    ASSERT_NE (rows, nullptr);
    // The event's y is 145 within the scrolled rows, which is row 5. Read as a list coordinate
    // without conversion, it would become 145 + 84 = 229 and give row 8.
    list.mouseMove (tonvik::test::mouseEventOn (*rows, {}, { 10.0f, 5.0f * 28.0f + 5.0f }));
    EXPECT_EQ (list.hoveredRow, 5);
    list.mouseExit (tonvik::test::mouseEventOn (list, {}));
    EXPECT_EQ (list.hoveredRow, -1);
}
} // namespace
