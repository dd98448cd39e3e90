/*
 * Checks how preset files become list rows and how the rows are ordered, searched and stepped
 * through. The file tests fill a PresetRoot of their own and call buildPresetRows; the naming and
 * stepping tests need no files and work on strings or on rows from rowsOf. The last test uses
 * PresetListScan, which delivers its rows through a callback while messages are pumped. Symbolic
 * links, /proc and /dev/shm tie several tests to Linux.
 */
#include "PresetFixture.h"
#include "presetui/PresetList.h"
#include "presetui/PresetListScan.h"
#include "presetui/PresetTreeWalk.h"
#include "support/HangBound.h"
#include "support/MessageLoop.h"
#include "state/PresetPaths.h"

#include <algorithm>
#include <random>
#include <unistd.h>

using namespace tonvik::presetui;

namespace
{
std::vector<juce::String> pathsOf (const std::vector<PresetRow>& rows)
{
    std::vector<juce::String> paths;
    for (const auto& row : rows)
        paths.push_back (row.path);
    return paths;
}

// Label and path get the same text, as in the rows buildPresetRows returns. Nothing is sorted, so
// the caller's order is the row order.
std::vector<PresetRow> rowsOf (std::initializer_list<const char*> names)
{
    std::vector<PresetRow> rows;
    for (const auto* name : names)
        rows.push_back ({ name, name });
    return rows;
}
} // namespace

TEST (PresetList, ListsOnlyNamesThatLoadTheirOwnFileInOrder)
{
    tonvik::test::PresetRoot fixture;
    for (const auto* name : { "Factory/Default", "Factory/Alpha", "User/Tone 10", "User/Tone 2", "User/tone 1",
                              "User/Crunch", "User/crunch", "Live/Gig", "User/Live/Set", "User/.Clean" })
        fixture.touch (juce::String (name) + ".zlm");

    // Leftovers of interrupted saves, names that would load another file, other extensions.
    for (const auto* name : { "User/.X_temp1a2b3c4d.zlm", "Factory/.Bedroom Hero_temp54871f65.zlm",
                              "User/.My Preset.zlm.tmp0a1b2c3d", "User/a.zlm.zlm", "User/Up.ZLM", "User/b .zlm",
                              "User/notes.txt" })
        fixture.touch (name);
    ASSERT_TRUE (fixture.root.getChildFile ("User/Folder.zlm").createDirectory());

    const auto rows = buildPresetRows (*fixture.manager);

    // Letter case does not separate names at first, and numbers compare by value, so tone 1, Tone
    // 2 and Tone 10 follow each other. .Clean is listed because a leading dot alone does not make
    // a leftover.
    const std::vector<juce::String> expected { "Factory/Alpha", "Factory/Default", "Live/Gig", "User/.Clean",
                                               "User/Crunch", "User/crunch", "User/Live/Set", "User/tone 1",
                                               "User/Tone 2", "User/Tone 10" };
    EXPECT_EQ (pathsOf (rows), expected);

    for (const auto& row : rows)
    {
        EXPECT_EQ (row.label, row.path);
        // Each listed path must resolve back to the file it came from; a row that led elsewhere
        // would load another preset.
        EXPECT_EQ (fixture.manager->resolvePresetFile (row.path), fixture.root.getChildFile (row.path + ".zlm")) << row.path;
    }
}

TEST (PresetList, LinkLoopsAreNotFollowed)
{
    using tonvik::test::millisecondsOf;
    tonvik::test::PresetRoot fixture;
    fixture.touch ("User/Live/Set.zlm");
    fixture.touch ("User/Solo.zlm");
    std::vector<PresetRow> rows;
    const auto plain = millisecondsOf ([&] { rows = buildPresetRows (*fixture.manager); });
    // Link targets are resolved from the folder that holds the link: .. from User/Live is User,
    // and ../.. is the preset root. Following either would come back to Live without end.
    ASSERT_EQ (symlink ("..", fixture.root.getChildFile ("User/Live/loop").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("../..", fixture.root.getChildFile ("User/Live/up").getFullPathName().toRawUTF8()), 0);

    const auto elapsed = millisecondsOf ([&] { rows = buildPresetRows (*fixture.manager); });
    EXPECT_EQ (pathsOf (rows), (std::vector<juce::String> { "User/Live/Set", "User/Solo" }));
    EXPECT_LT (elapsed, tonvik::test::hangBound (plain)) << "without the links: " << plain << " ms";
}

TEST (PresetList, OrderIsAStrictWeakOrderingOnShuffledInput)
{
    std::vector<juce::String> names;
    for (const auto& entry : tonvik::state::factoryPresetList())
        names.push_back (entry.presetPath.dropLastCharacters (4));
    for (const auto* extra : { "User/Crunch", "User/crunch", "User/CRUNCH", "User/Tone 2", "User/tone 10", "User/Tone 1",
                               "factory/default", "User/Tone 02", "User/x", "User/X", "Live/Gig", "User/Ä", "User/a" })
        names.push_back (extra);

    // No name may sort before itself and no pair may sort both ways. std::sort has undefined
    // behaviour with a comparison that breaks these rules.
    for (const auto& a : names)
    {
        EXPECT_FALSE (presetNameLess (a, a)) << a;
        for (const auto& b : names)
            EXPECT_FALSE (presetNameLess (a, b) && presetNameLess (b, a)) << a << " / " << b;
    }

    std::vector<juce::String> reference = names;
    std::sort (reference.begin(), reference.end(), presetNameLess);
    // Strictly less between neighbours means that no two different names tie, not even Crunch and
    // CRUNCH or Tone 2 and Tone 02. That leaves a single possible order, which the shuffles below
    // rely on because std::sort does not keep ties in place.
    for (size_t i = 1; i < reference.size(); ++i)
        EXPECT_TRUE (presetNameLess (reference[i - 1], reference[i])) << reference[i - 1] << " / " << reference[i];

    std::mt19937 random (19);
    for (int round = 0; round < 300; ++round)
    {
        std::shuffle (names.begin(), names.end(), random);
        auto sorted = names;
        std::sort (sorted.begin(), sorted.end(), presetNameLess);
        ASSERT_EQ (sorted, reference);
    }
}

TEST (PresetList, DefaultChoice)
{
    struct Case { std::vector<PresetRow> rows; const char* expected; };
    // A default is found in the factory folder or without a folder, in any letter case; failing
    // that, the first row is taken. An empty list still yields Factory/Default rather than an
    // empty name.
    const Case cases[] = {
        { rowsOf ({ "Factory/Alpha", "Factory/Default", "User/x" }), "Factory/Default" },
        { rowsOf ({ "factory/default", "User/x" }), "factory/default" },
        { rowsOf ({ "Alpha", "default" }), "default" },
        { rowsOf ({ "User/x", "User/y" }), "User/x" },
        { {}, "Factory/Default" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (defaultPresetChoice (c.rows), c.expected);
}

TEST (PresetList, NamesTakenApart)
{
    struct Case { const char* name; bool splits; const char* folder; const char* leaf; bool readOnly; const char* label; };
    // The folder ends at the first slash and the leaf starts after the last, so User/Live/Crunch
    // gives User and Crunch. An empty part on either side means no split, and a backslash is an
    // ordinary character. Splitting keeps outer blanks, whereas the label and the read-only check
    // disregard them.
    const Case cases[] = {
        { "Factory/Default", true, "Factory", "Default", true, " Default " },
        { "User/Live/Crunch", true, "User", "Crunch", false, " Crunch " },
        { "Crunch", false, "-", "-", false, " Crunch " },
        { "User/", false, "-", "-", false, " User/ " },
        { "/x", false, "-", "-", true, " /x " },
        { "  User/Clean Tone  ", true, "  User", "Clean Tone  ", false, " Clean Tone " },
        { "user\\Crunch", false, "-", "-", false, " user\\Crunch " },
        { "FACTORY/Zed", true, "FACTORY", "Zed", true, " Zed " },
        { "Live/Gig", true, "Live", "Gig", true, " Gig " },
        { "a//b", true, "a", "b", true, " b " },
    };

    for (const auto& c : cases)
    {
        // The dashes show whether a failed split leaves its output arguments untouched.
        juce::String folder ("-"), leaf ("-");
        EXPECT_EQ (splitPresetPath (c.name, folder, leaf), c.splits) << c.name;
        EXPECT_EQ (folder, c.folder) << c.name;
        EXPECT_EQ (leaf, c.leaf) << c.name;
        EXPECT_EQ (isReadOnlyPresetPath (c.name), c.readOnly) << c.name;
        EXPECT_EQ (presetLabelText (c.name, false), c.label) << c.name;
    }
    EXPECT_EQ (presetLabelText ("User/Live/Crunch", true), " Crunch * ");
    EXPECT_EQ (presetLabelText ("Factory/Default", true), " Default * ");
}

TEST (PresetList, Stepping)
{
    const auto pqr = rowsOf ({ "User/P", "User/Q", "User/R" });
    const auto pair = rowsOf ({ "Factory/Default", "User/Crunch", "User/crunch", "User/Zed" });

    struct Case { const std::vector<PresetRow>* rows; const char* current; int direction; int expected; };
    // An exact match wins over one that ignores case: User/crunch is row 2 and +1 gives 3.
    // User/CRUNCH has no exact match and takes the first other one, row 1, so +1 gives 2. An
    // unknown or empty name counts as row 0, so -1 wraps to the last row.
    const Case cases[] = {
        { &pqr, "User/Q", +1, 2 },
        { &pqr, "User/Q", -1, 0 },
        { &pqr, "User/R", +1, 0 },
        { &pqr, "User/P", -1, 2 },
        { &pqr, "user/q", +1, 2 },
        { &pqr, "  User/Q ", +1, 2 },
        { &pqr, "User/X", +1, 1 },
        { &pqr, "User/X", -1, 2 },
        { &pqr, "", +1, 1 },
        { &pqr, "", -1, 2 },
        { &pair, "User/Crunch", +1, 2 },
        { &pair, "User/crunch", +1, 3 },
        { &pair, "User/crunch", -1, 1 },
        { &pair, "User/CRUNCH", +1, 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (steppedPresetRow (*c.rows, c.current, c.direction), c.expected) << c.current << ' ' << c.direction;

    const auto single = rowsOf ({ "User/Only" });
    EXPECT_EQ (steppedPresetRow (single, "User/Only", +1), 0);
    EXPECT_EQ (steppedPresetRow (single, "User/Only", -1), 0);
    // With no rows the result is -1, which a caller has to check before using it as an index.
    EXPECT_EQ (steppedPresetRow ({}, "User/Only", +1), -1);

    // Repeated ">" visits every row once per round, the case pair included.
    juce::String current ("Factory/Default");
    std::vector<juce::String> visited;
    for (int i = 0; i < 8; ++i)
    {
        current = pair[(size_t) steppedPresetRow (pair, current, +1)].path;
        visited.push_back (current);
    }
    EXPECT_EQ (visited, (std::vector<juce::String> { "User/Crunch", "User/crunch", "User/Zed", "Factory/Default",
                                                     "User/Crunch", "User/crunch", "User/Zed", "Factory/Default" }));
}

TEST (PresetList, TemporaryLeftovers)
{
    struct Case { const char* name; bool leftover; };
    // A leftover has a leading dot, then _temp and at least one hexadecimal digit in either case
    // before .zlm. Nothing is required between the dot and _temp, and zz fails because it is not
    // hexadecimal.
    const Case cases[] = {
        { ".X_temp1a2b3c4d.zlm", true },
        { ".Bedroom Hero_temp54871f65.zlm", true },
        { ".a_tempF.zlm", true },
        { "X_temp1a2b3c4d.zlm", false },
        { ".Clean.zlm", false },
        { ".X_temp.zlm", false },
        { ".X_tempzz.zlm", false },
        { "._temp12.zlm", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isTemporaryLeftover (juce::File ("/tmp/p").getChildFile (c.name)), c.leftover) << c.name;
}

TEST (PresetList, AWalkStaysOutOfPseudoFileSystemsAndEndsAtItsLimits)
{
    tonvik::test::PresetRoot fixture;
    fixture.touch ("User/Set.zlm");
    fixture.touch ("User/a/b/c/d/Deep.zlm");
    for (int i = 0; i < 50; ++i)
        fixture.touch ("User/Many/" + juce::String (i) + ".zlm");
    const auto everything = [] (const std::vector<PresetRow>&) { return true; };
    struct Case
    {
        const char* what;
        PresetScanLimits limits;
        bool stop;
        std::function<bool (const std::vector<PresetRow>&)> expected;
    };
    // The three limits are folder depth, entries and milliseconds. The case without time accepts
    // any rows, since how many are found before the walk gives up is not fixed; it checks the
    // duration alone.
    const Case cases[] = {
        { "generous limits", { 16, 200000, 10000 }, false, [] (const std::vector<PresetRow>& rows)
          { return findPresetRow (rows, "User/a/b/c/d/Deep") >= 0 && findPresetRow (rows, "User/Many/49") >= 0; } },
        { "shallow", { 3, 200000, 10000 }, false, [] (const std::vector<PresetRow>& rows)
          { return findPresetRow (rows, "User/Set") >= 0 && findPresetRow (rows, "User/a/b/c/d/Deep") < 0; } },
        { "few entries", { 16, 20, 10000 }, false, [] (const std::vector<PresetRow>& rows) { return rows.size() <= 20; } },
        { "no time", { 16, 200000, 0 }, false, everything },
        { "stopped", { 16, 200000, 10000 }, true, [] (const std::vector<PresetRow>& rows) { return rows.empty(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto rows = buildPresetRows (*fixture.manager, c.limits, [&c] { return c.stop; });
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
        EXPECT_TRUE (c.expected (rows));
        // The limit gets two seconds of slack: the case with 0 ms must end within 2000 ms, the
        // others within 12000.
        EXPECT_LT (elapsed, c.limits.maxMilliseconds + 2000.0);
    }

    const auto link = [&] (const char* target, const char* name)
    {
        return symlink (target, fixture.root.getChildFile (name).getFullPathName().toRawUTF8()) == 0;
    };
    // A preset file on a memory file system below /dev: found through neither link.
    const juce::File devFile ("/dev/shm/tonvik-preset-walk-" + juce::String ((int) getpid()) + ".zlm");
    ASSERT_TRUE (devFile.replaceWithText ("<tonvikParams/>"));
    ASSERT_TRUE (link ("/dev", "User/dev"));
    ASSERT_TRUE (link ("/dev/shm", "User/shm"));
    ASSERT_TRUE (link ("/proc/self/fd", "User/fd"));
    ASSERT_TRUE (link ("/", "User/root"));
    const auto rows = buildPresetRows (*fixture.manager, { 16, 20000, 10000 });
    // Removed before the assertions, because a failing ASSERT leaves the test at once and the file
    // lies outside the test's own folder.
    devFile.deleteFile();
    // The folder / is no pseudo file system itself, so /proc, /sys and /dev have to be recognised
    // again when the walk meets them below that link.
    for (const auto& row : rows)
        for (const auto* pseudo : { "User/dev/", "User/shm/", "User/fd/", "User/root/proc/", "User/root/sys/", "User/root/dev/" })
            ASSERT_FALSE (row.path.startsWith (pseudo)) << row.path;
}

TEST (PresetList, PseudoFileSystemsAreKnownByRealPath)
{
    const auto temp = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("pseudo-walk");
    temp.deleteRecursively();
    ASSERT_TRUE (temp.createDirectory());
    // This link sits in the home folder, so only its resolved target shows that it leads into
    // /proc.
    ASSERT_EQ (symlink ("/proc/self", temp.getChildFile ("self").getFullPathName().toRawUTF8()), 0);

    struct Case { juce::File folder; bool pseudo; };
    const Case cases[] = {
        { juce::File ("/proc"), true }, { juce::File ("/proc/self/fd"), true }, { juce::File ("/sys"), true },
        { juce::File ("/dev"), true }, { temp.getChildFile ("self"), true }, { temp, false }, { juce::File ("/"), false },
        { juce::File ("/usr"), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isPseudoFileSystemFolder (c.folder), c.pseudo) << c.folder.getFullPathName();
    temp.deleteRecursively();
}

TEST (PresetList, FiveThousandPresetsListCompletely)
{
    tonvik::test::PresetRoot fixture;
    for (int i = 0; i < 5000; ++i)
        fixture.touch ("User/Bank " + juce::String (i / 100) + "/Tone " + juce::String (i) + ".zlm");
    const auto rows = buildPresetRows (*fixture.manager);
    ASSERT_EQ (rows.size(), 5000u);
    // Dividing by 100 spreads the files over 50 banks of 100, and Tone 4999 falls in Bank 49. In
    // plain text order the last row would be in Bank 9 instead.
    EXPECT_EQ (rows.front().path, "User/Bank 0/Tone 0");
    EXPECT_EQ (rows.back().path, "User/Bank 49/Tone 4999");
}

TEST (PresetListScan, DeliversOnceOnTheMessageThreadAndStopsWhenDestroyed)
{
    tonvik::test::PresetRoot fixture;
    fixture.touch ("User/Solo.zlm");
    // A link to / gives the scan a large tree, so that it is likely still running when it is
    // destroyed.
    ASSERT_TRUE (juce::File ("/").createSymbolicLink (fixture.root.getChildFile ("User/root"), true));

    int calls = 0;
    std::vector<PresetRow> delivered;
    const auto record = [&] (std::vector<PresetRow> rows) { ++calls; delivered = std::move (rows); };

    // Destroyed at once, as one over a plain tree is.
    using tonvik::test::millisecondsOf;
    tonvik::test::PresetRoot plainTree;
    plainTree.touch ("User/Solo.zlm");
    const auto plain = millisecondsOf ([&] { std::make_unique<PresetListScan> (*plainTree.manager, [] (auto) {}).reset(); });
    EXPECT_LT (millisecondsOf ([&] { std::make_unique<PresetListScan> (*fixture.manager, record).reset(); }),
               tonvik::test::hangBound (plain));
    // Messages are pumped so that a delivery already queued would show up; destruction must have
    // cancelled it.
    tonvik::test::pumpMessagesFor (20);
    EXPECT_EQ (calls, 0);

    auto scan = std::make_unique<PresetListScan> (*fixture.manager, record);
    ASSERT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return calls > 0; }, 30000));
    EXPECT_TRUE (scan->hasEnded());
    EXPECT_GE (findPresetRow (delivered, "User/Solo"), 0);
    // A second request after the end must not call back again, so the count has to stay at 1.
    scan->deliverIfEnded();
    tonvik::test::pumpMessagesFor (20);
    EXPECT_EQ (calls, 1);
}
