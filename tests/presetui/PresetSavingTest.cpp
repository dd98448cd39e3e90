/*
 * Follows a user preset from typed name to file on disk and back. A name is cleaned by
 * sanitisePresetName, checked against the folder by checkSaveTarget, then written by
 * writeUserPreset, which takes its state through the manager's onSaveState hook; tests swap that
 * hook to shape the content. The tests compare both the returned SaveResult and the folder
 * listing, because a refused save must leave existing files untouched and no leftovers. Deleting
 * and temporary file naming are covered at the end with the same on-disk approach.
 */
#include "PresetFixture.h"
#include "presetui/PresetList.h"
#include "irlibrary/UserCabsTree.h"
#include "presetui/PresetSaving.h"
#include "state/SafeFileWrite.h"
#include "support/HangBound.h"

using namespace tonvik::presetui;

namespace
{
juce::String repeated (const char* utf8, int times)
{
    juce::String s;
    for (int i = 0; i < times; ++i)
        s += juce::String (juce::CharPointer_UTF8 (utf8));
    return s;
}

// Lists hidden files and folders too, so a forgotten temporary file that starts with a dot would
// fail the comparisons below. Sorting is needed because the order of a directory scan is not
// defined.
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (PresetSaving, NameCleaning)
{
    struct Case { juce::String typed; juce::String clean; };
    // An empty result means the name is unusable: nothing left after trimming, or a reserved
    // Windows device name, even with an extension as in "lpt9.old". COM0 and COM10 fall outside
    // that set. Extensions, dots and spaces at the end come off repeatedly, so "X.zlm. .ZLM"
    // shrinks to "X". In the "ab" case, 62 characters plus "c" and a space fill the 64 allowed;
    // the cut exposes that space, which must then go as well, leaving 63.
    const Case cases[] = {
        { "  My   Preset  .ZLM", "My Preset" },
        { "a/b:c", "a b c" },
        { "Word\tWord", "Word Word" },
        { "Preset...", "Preset" },
        { "...", "" },
        { "    ", "" },
        { "", "" },
        { "COM1", "" },
        { "lpt9.old", "" },
        { "nul", "" },
        { "COM0", "COM0" },
        { "COM10", "COM10" },
        { "CONSOLE", "CONSOLE" },
        { "X.zlm.zlm.zlm", "X" },
        { "X.zlm. .ZLM", "X" },
        { "a..b", "a..b" },
        { "q\"u*o<t>e?s|\\", "q u o t e s" },
        { juce::String ("line") + juce::String::charToString (0x0b) + "feed", "line feed" },
        { repeated ("x", 70), repeated ("x", 64) },
        { repeated ("ab", 31) + "c ....dd", repeated ("ab", 31) + "c" },
        { ".Clean", ".Clean" },
    };

    for (const auto& c : cases)
    {
        const auto clean = sanitisePresetName (c.typed);
        EXPECT_EQ (clean, c.clean) << c.typed;
        // Cleaning twice must change nothing, because an already cleaned name may pass through the
        // cleaner again on its way to the file.
        EXPECT_EQ (sanitisePresetName (clean), clean) << c.typed;
    }

    // The limit of 64 counts characters, not bytes: each of these takes four bytes, so the cut
    // must not fall inside one.
    const auto guitars = sanitisePresetName (repeated ("\xf0\x9f\x8e\xb8", 70));
    EXPECT_EQ (guitars.length(), 64);
    EXPECT_EQ (sanitisePresetName (guitars), guitars);
}

TEST (PresetSaving, TargetChecksRefuseBeforeAnythingIsAsked)
{
    tonvik::test::PresetRoot fixture;
    const auto user = fixture.root.getChildFile ("User");
    // A directory that bears a preset's file name; a save can't replace it, so it has its own
    // result.
    ASSERT_TRUE (user.getChildFile ("Folder.zlm").createDirectory());
    // The file exists, yet "a..b" is still refused below: being present on disk doesn't make a
    // name valid.
    fixture.touch ("User/a..b.zlm");

    struct Case { juce::String clean; SaveResult result; const char* file; };
    // Length is checked again here, now with the extension. 64 characters of four bytes plus
    // ".zlm" make 260 bytes and are refused, while 64 of two bytes make 132 and pass. "a..b"
    // survives cleaning but is refused as a target.
    const Case cases[] = {
        { "Solo", SaveResult::saved, "Solo.zlm" },
        { "a..b", SaveResult::invalidName, nullptr },
        { "", SaveResult::invalidName, nullptr },
        { "Folder", SaveResult::folderInTheWay, "Folder.zlm" },
        { repeated ("\xf0\x9f\x8e\xb8", 64), SaveResult::nameTooLong, nullptr },
        { repeated ("x", 64), SaveResult::saved, nullptr },
        { repeated ("\xc3\xa9", 64), SaveResult::saved, nullptr },
    };

    for (const auto& c : cases)
    {
        juce::File target;
        EXPECT_EQ (checkSaveTarget (*fixture.manager, c.clean, target), c.result) << c.clean;
        // The target is filled in for "Folder" too, although the check fails, so a caller must go
        // by the result and not by whether a file came back.
        if (c.file != nullptr)
            EXPECT_EQ (target, user.getChildFile (c.file));
        if (c.result == SaveResult::saved)
            EXPECT_EQ (target.getParentDirectory(), user);
    }

    // The file that would be written is the one the overwrite question names.
    juce::File target;
    fixture.touch ("User/X.zlm");
    ASSERT_EQ (checkSaveTarget (*fixture.manager, sanitisePresetName ("X.zlm.zlm.zlm"), target), SaveResult::saved);
    EXPECT_EQ (target, user.getChildFile ("X.zlm"));
    EXPECT_TRUE (target.existsAsFile());
}

TEST (PresetSaving, WritesALoadablePresetAndNothingElse)
{
    tonvik::test::PresetRoot fixture;
    auto& processor = fixture.processor;
    processor.apvts.getParameter ("push")->setValueNotifyingHost (0.75f);
    processor.apvts.getParameter ("bypassOn")->setValueNotifyingHost (1.0f);
    // Adds two properties that must not reach the file along with the user cabs that must, so the
    // checks below can tell whether the writer filters the state it is handed.
    fixture.manager->onSaveState = [&processor] (juce::ValueTree& tree)
    {
        tree.setProperty ("cabUserBaseline", "x", nullptr);
        tree.setProperty ("isStateA", true, nullptr);
        processor.userCabs.writeState (tree);
    };

    ASSERT_EQ (writeUserPreset (*fixture.manager, "My Preset"), SaveResult::saved);

    const auto user = fixture.root.getChildFile ("User");
    EXPECT_EQ (filesIn (user), juce::StringArray ("My Preset.zlm"));

    const auto file = user.getChildFile ("My Preset.zlm");
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "tonvikParams");
    EXPECT_FALSE (xml->hasAttribute ("cabUserBaseline"));
    EXPECT_FALSE (xml->hasAttribute ("isStateA"));
    ASSERT_GT (xml->getNumChildElements(), 0);
    // The cabs have to come last, after the parameters.
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1)->getTagName(), "USER_CABS");
    // The bypass is stored in the file like other parameters, although slot reset and paste leave
    // it alone.
    bool hasBypass = false;
    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        hasBypass = hasBypass || param->getStringAttribute ("id") == "bypassOn";
    EXPECT_TRUE (hasBypass);

    // Moves the parameter away from the saved value, so that 0.75 can come back from the file and
    // from nowhere else.
    processor.apvts.getParameter ("push")->setValueNotifyingHost (0.1f);
    EXPECT_TRUE (fixture.manager->loadPresetFile (file));
    EXPECT_NEAR (processor.apvts.getParameter ("push")->getValue(), 0.75f, 1.0e-4f);

    const auto rows = buildPresetRows (*fixture.manager);
    EXPECT_EQ (findPresetRow (rows, "User/My Preset"), 0);

    // Overwriting keeps one file; a refused name leaves the bytes alone.
    const auto before = file.loadFileAsString();
    // The doubled extension cleans to the same name, so this save hits the same file. As the text
    // was read before it, the last comparison also requires the second save to produce the same
    // text as the first.
    EXPECT_EQ (writeUserPreset (*fixture.manager, "My Preset.zlm.zlm"), SaveResult::saved);
    EXPECT_EQ (filesIn (user), juce::StringArray ("My Preset.zlm"));
    EXPECT_EQ (writeUserPreset (*fixture.manager, "..."), SaveResult::invalidName);
    EXPECT_EQ (file.loadFileAsString(), before);
}

TEST (PresetSaving, APresetTheReaderWouldRefuseIsNotWritten)
{
    // User libraries of long Cyrillic paths: the framework writes each such character as a
    // seven-byte reference, so a few hundred paths pass the reader's 4 MB.
    tonvik::test::PresetRoot fixture;
    const auto user = fixture.root.getChildFile ("User");
    int pathsPerCab = 0;
    // Holds the count by reference, so each save below builds a library of the size set just
    // before it. The number at the start of a path keeps the entries of one cab distinct.
    fixture.manager->onSaveState = [&pathsPerCab] (juce::ValueTree& tree)
    {
        tonvik::userir::UserCabsState libraries;
        for (int cab = 0; cab < 2; ++cab)
            for (int i = 0; i < pathsPerCab; ++i)
                libraries.cab[(size_t) cab].paths.add ("/" + juce::String (cab * 1000 + i) + "/"
                                                       + juce::String::repeatedString (juce::CharPointer_UTF8 ("\xd0\x96"), 1900) + ".wav");
        for (auto& cab : libraries.cab)
            cab.selected = 1;
        tonvik::userir::writeUserCabsInto (tree, libraries);
    };

    pathsPerCab = 2;
    ASSERT_EQ (writeUserPreset (*fixture.manager, "Kept"), SaveResult::saved);
    const auto kept = user.getChildFile ("Kept.zlm");
    const auto before = kept.loadFileAsString();

    struct Case { int pathsPerCab; SaveResult expected; };
    // One path costs about 1900 * 7 = 13,300 bytes. With two cabs, 140 paths each give some 3.7
    // million bytes, just under the limit, and 170 each give some 4.5 million, just over it. The
    // last case uses the largest library a cab may hold.
    const Case cases[] = { { 140, SaveResult::saved }, { 170, SaveResult::tooLarge }, { tonvik::userir::maxIRsPerCab, SaveResult::tooLarge } };
    for (const auto& c : cases)
    {
        pathsPerCab = c.pathsPerCab;
        EXPECT_EQ (writeUserPreset (*fixture.manager, "Kept"), c.expected) << c.pathsPerCab;
        if (c.expected == SaveResult::saved)
        {
            // Proves that the accepted case really comes near the limit; a much smaller file would
            // pass without testing the boundary.
            EXPECT_GT (kept.getSize(), PresetManager::maxPresetFileBytes * 3 / 4);
            EXPECT_TRUE (fixture.manager->loadPresetFile (kept)) << c.pathsPerCab;
            // Puts the small preset back, so the refusals that follow are compared with the known
            // text.
            ASSERT_TRUE (kept.replaceWithText (before));
        }
        else
        {
            EXPECT_EQ (kept.loadFileAsString(), before) << c.pathsPerCab;
            EXPECT_EQ (filesIn (user), juce::StringArray ("Kept.zlm")) << c.pathsPerCab;
        }
    }
}

TEST (PresetSaving, FailuresAreReportedForWhatWentWrong)
{
    tonvik::test::PresetRoot fixture;
    const auto user = fixture.root.getChildFile ("User");

    ASSERT_TRUE (user.getChildFile ("Folder.zlm").createDirectory());
    // Refused at once: a plain save in this process is the measure.
    using tonvik::test::millisecondsOf;
    // The time bound comes from a real save on this machine, so a slow disk raises the bound as
    // well. The file is then deleted to keep it out of the folder listing checked further down.
    const auto plain = millisecondsOf ([&] { EXPECT_EQ (writeUserPreset (*fixture.manager, "Plain"), SaveResult::saved); });
    ASSERT_TRUE (user.getChildFile ("Plain.zlm").deleteFile());
    EXPECT_LT (millisecondsOf ([&] { EXPECT_EQ (writeUserPreset (*fixture.manager, "Folder"), SaveResult::folderInTheWay); }),
               tonvik::test::hangBound (plain));

    EXPECT_EQ (writeUserPreset (*fixture.manager, repeated ("\xf0\x9f\x8e\xb8", 64)), SaveResult::nameTooLong);
    EXPECT_EQ (writeUserPreset (*fixture.manager, "a..b"), SaveResult::invalidName);
    EXPECT_EQ (filesIn (user), juce::StringArray ("Folder.zlm"));

    // "User" is a plain file: the folder cannot be made.
    ASSERT_TRUE (user.deleteRecursively());
    // With a file in the folder's place, the save must fail without replacing it.
    ASSERT_TRUE (user.replaceWithText ("not a folder"));
    EXPECT_EQ (writeUserPreset (*fixture.manager, "Solo"), SaveResult::folderNotCreated);
    EXPECT_EQ (user.loadFileAsString(), "not a folder");

    struct Case { SaveResult result; const char* title; const char* messageStart; };
    // Causes that call for the same advice share one text: three for a folder that can't be
    // written and two for a failed write. Just the start of each message is compared, leaving the
    // rest free to change.
    const Case texts[] = {
        { SaveResult::invalidName, "Invalid Name", "This preset name can't be used." },
        { SaveResult::folderNotCreated, "Preset not saved", "tonvik can't write to its presets folder." },
        { SaveResult::noWriteAccess, "Preset not saved", "tonvik can't write to its presets folder." },
        { SaveResult::temporaryNotOpened, "Preset not saved", "tonvik can't write to its presets folder." },
        { SaveResult::writeFailed, "Preset not saved", "Not enough disk space, or a disk error." },
        { SaveResult::replaceFailed, "Preset not saved", "Not enough disk space, or a disk error." },
        { SaveResult::invalidState, "Save Failed", "We couldn't save your preset." },
        { SaveResult::nameTooLong, "Invalid Name", "This preset name is too long." },
        { SaveResult::folderInTheWay, "Preset not saved", "A folder with this name" },
        { SaveResult::tooLarge, "Preset not saved", "This preset would be larger than 4 MB" },
    };
    for (const auto& t : texts)
    {
        const auto text = saveFailureText (t.result);
        EXPECT_EQ (text.title, t.title);
        EXPECT_TRUE (text.message.startsWith (t.messageStart)) << text.message;
    }
    EXPECT_TRUE (saveFailureText (SaveResult::saved).title.isEmpty());
}

TEST (PresetSaving, DeleteResolvesExactlyTheNamedUserFile)
{
    tonvik::test::PresetRoot fixture;
    const auto user = fixture.root.getChildFile ("User");
    // The refused names below mostly have a real file behind them, such as Loose.zlm and
    // Factory/Default.zlm, so the refusal must come from the rule and not from a missing file.
    fixture.touch ("User/a.zlm");
    fixture.touch ("User/a.zlm.ZLM.zlm");
    fixture.touch ("User/Live/Set.zlm");
    fixture.touch ("Factory/Default.zlm");
    fixture.touch ("Loose.zlm");
    ASSERT_TRUE (user.getChildFile ("Folder.zlm").createDirectory());

    struct Case { const char* name; const char* file; };
    // Unlike saving, deleting appends one ".zlm" and strips nothing: with "User/a.zlm.ZLM"
    // shortened to "User/a", the wrong preset would be deleted. Outer spaces are ignored, but
    // "User/" must match in case, also on disks that ignore case, and ".." can't lead out of the
    // folder.
    const Case cases[] = {
        { "User/a", "User/a.zlm" },
        { "User/a.zlm.ZLM", "User/a.zlm.ZLM.zlm" },
        { "User/Live/Set", "User/Live/Set.zlm" },
        { " User/a ", "User/a.zlm" },
        { "User/Missing", nullptr },
        { "User/Folder", nullptr },
        { "User/../Loose", nullptr },
        { "Factory/Default", nullptr },
        { "Loose", nullptr },
        { "Default", nullptr },
        { "user/a", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases)
    {
        const auto file = deletableUserPresetFile (*fixture.manager, c.name);
        EXPECT_EQ (file, c.file == nullptr ? juce::File() : fixture.root.getChildFile (c.file)) << c.name;
    }
}

TEST (PresetSaving, TemporaryNamesNeverLookLikePresets)
{
    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Crunch.zlm");
    // Repeated because the names may differ from call to call. The temporary must share the
    // target's folder, so that replacing the target stays a move within one volume, and must not
    // end in ".zlm", so that one left behind isn't listed as a preset. Asking for a name creates
    // no file.
    for (int i = 0; i < 20; ++i)
    {
        const auto temp = tonvik::state::temporarySiblingFor (target);
        EXPECT_EQ (temp.getParentDirectory(), target.getParentDirectory());
        EXPECT_TRUE (temp.getFileName().startsWith (".Crunch.zlm.tmp")) << temp.getFileName();
        EXPECT_FALSE (temp.getFileName().endsWithIgnoreCase (".zlm"));
        EXPECT_FALSE (temp.exists());
    }
}
