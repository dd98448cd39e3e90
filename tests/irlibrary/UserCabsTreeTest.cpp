/*
 * Checks that the two user cab libraries survive the trip into a state's USER_CABS child and back,
 * and that the reader accepts only the exact stored form. The helpers put together XML text by
 * hand, so that malformed input can be written as easily as good input; stateWith wraps it in a
 * state for parseUserCabs. The writer is tested through writeUserCabsInto, buildUserCabsTree and
 * userCabsText. Valid states go through both directions, and the text form is compared with the
 * framework's own XML output.
 */
#include "irlibrary/UserCabsTree.h"

#include <gtest/gtest.h>

using namespace tonvik::userir;

namespace
{
// The selected numbers count from 1, and 0 goes with an empty library: { "/irs/a.wav",
// "/irs/b.aif" } with 2 selects b.aif. Nothing is checked here, so the caller must keep the number
// within the list if the state is meant to be parsed.
UserCabsState makeState (juce::StringArray cab1, int selected1, juce::StringArray cab2, int selected2)
{
    UserCabsState state;
    state.cab[0] = { cab1, selected1 };
    state.cab[1] = { cab2, selected2 };
    return state;
}

/** A state tree holding one "USER_CABS" child written from XML text. */
juce::ValueTree stateWith (const juce::String& userCabsXml)
{
    // Malformed XML gives an invalid tree, and appending that adds no child. Callers with
    // hand-written XML therefore have to check the child count.
    juce::ValueTree state ("tonvikParams");
    state.appendChild (juce::ValueTree::fromXml (userCabsXml), nullptr);
    return state;
}

// Both numbers are taken as text, so that forms an int could not express, such as "007", "+1" or
// an empty string, reach the reader unchanged.
juce::String cab (const char* slot, const char* selected, const juce::String& children = {})
{
    return juce::String ("<CAB slot=\"") + slot + "\" selected=\"" + selected + "\">" + children + "</CAB>";
}

// The path goes in without XML escaping, so it must not hold quotes, ampersands or angle brackets.
// Paths with such characters have to go through the writer instead.
juce::String ir (const juce::String& path) { return "<IR path=\"" + path + "\"/>"; }

juce::String userCabs (const juce::String& cabs) { return "<USER_CABS>" + cabs + "</USER_CABS>"; }

// The valid second half for cases that vary only the first cab, so that a rejection is down to the
// first one.
const juce::String emptyCab2 = cab ("2", "0");
} // namespace

TEST (UserCabsTree, ParseOfWriteGivesTheStateBack)
{
    // Each state here must be one the reader accepts. "/x/two.aiff" and "/x/Two.aiff" count as two
    // paths because case matters, and the selection of 3 in that list picks the last entry.
    const std::vector<std::pair<const char*, UserCabsState>> states {
        { "both empty", {} },
        { "cab 1 only", makeState ({ "/irs/a.wav", "/irs/b.aif" }, 2, {}, 0) },
        { "both cabs, tilde and upper-case extensions",
          makeState ({ "~/IRs/Room.WAV" }, 1, { "/x/One.AIFF", "/x/two.aiff", "/x/Two.aiff" }, 3) },
        { "characters XML must escape",
          makeState ({ juce::CharPointer_UTF8 ("/ir\xc3\xa9s/\"q\" & <t>\n\ttab'.wav") }, 1, {}, 0) },
        { "the same path once in each cab", makeState ({ "/a.wav" }, 1, { "/a.wav" }, 1) },
    };

    for (const auto& [name, state] : states)
    {
        juce::ValueTree slot ("tonvikParams");
        writeUserCabsInto (slot, state);

        // Through the XML text, as a saved session stores it.
        const auto reread = juce::ValueTree::fromXml (slot.toXmlString());
        // Starts out empty, so libraries found in it after the call can only have come from the
        // reread tree.
        UserCabsState parsed;
        EXPECT_TRUE (parseUserCabs (reread, parsed)) << name;
        EXPECT_EQ (parsed, state) << name;
    }
}

TEST (UserCabsTree, WriterLayout)
{
    // An empty cab still gets its CAB element with selected "0", because the reader rejects a
    // USER_CABS with fewer than two children.
    const auto tree = buildUserCabsTree (makeState ({ "/a.wav", "/b.wav" }, 2, {}, 0));
    ASSERT_TRUE (tree.hasType ("USER_CABS"));
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0).getProperty ("slot").toString(), "1");
    EXPECT_EQ (tree.getChild (0).getProperty ("selected").toString(), "2");
    // XML attributes are written in the order of the properties, so a change of order would change
    // the text that stored baselines are compared with.
    EXPECT_EQ (tree.getChild (0).getPropertyName (0).toString(), "slot");
    EXPECT_EQ (tree.getChild (0).getChild (1).getProperty ("path").toString(), "/b.wav");
    EXPECT_EQ (tree.getChild (1).getProperty ("slot").toString(), "2");
    EXPECT_EQ (tree.getChild (1).getProperty ("selected").toString(), "0");
    EXPECT_EQ (tree.getChild (1).getNumChildren(), 0);
}

TEST (UserCabsTree, ReaderVerdicts)
{
    // The slash, 2043 letters and the four characters of ".wav" make exactly 2048, the longest
    // path accepted. One more letter below goes over the limit.
    const auto ascii2048 = "/" + juce::String::repeatedString ("a", 2043) + ".wav";
    const auto ascii2049 = "/" + juce::String::repeatedString ("a", 2044) + ".wav";
    // 2048 code points, 2 of them two bytes long in UTF-8.
    const auto wide2048 = "/" + juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 2) + juce::String::repeatedString ("a", 2041) + ".wav";

    juce::String irs512, irs513;
    // Entries 0 to 511 go into irs512 and only entry 512 goes into irs513, which the line after
    // the loop completes by putting the other 512 in front. The number in each path keeps them
    // distinct, since a repeated path would be rejected for its own sake.
    for (int i = 0; i < 513; ++i)
        (i < 512 ? irs512 : irs513) << ir ("/irs/" + juce::String (i) + ".wav");
    irs513 = irs512 + irs513;

    // Each row gives a name, the XML and the expected verdict. Numbers must match their plain
    // decimal form, so "01" and " 1" fail even though a lenient parse would read 1. The value
    // 4294967297 is 2^32 + 1, which would wrap to a valid selection of 1 if it were cut to 32
    // bits.
    const std::vector<std::tuple<const char*, juce::String, bool>> cases {
        { "two empty cabs", userCabs (cab ("1", "0") + emptyCab2), true },
        { "slot 2 before slot 1", userCabs (emptyCab2 + cab ("1", "1", ir ("/a.wav"))), true },
        { "one CAB", userCabs (cab ("1", "0")), false },
        { "three children", userCabs (cab ("1", "0") + emptyCab2 + cab ("2", "0")), false },
        { "a child of another type", userCabs (cab ("1", "0") + "<OTHER slot=\"2\" selected=\"0\"/>"), false },
        { "slots 1 and 1", userCabs (cab ("1", "0") + cab ("1", "0")), false },
        { "slot 01", userCabs (cab ("01", "0") + emptyCab2), false },
        { "slot with a leading blank", userCabs (cab (" 1", "0") + emptyCab2), false },
        { "slot 3", userCabs (cab ("3", "0") + emptyCab2), false },
        { "slot missing", userCabs ("<CAB selected=\"0\"/>" + emptyCab2), false },
        { "selected 007", userCabs (cab ("1", "007", ir ("/a.wav")) + emptyCab2), false },
        { "selected +1", userCabs (cab ("1", "+1", ir ("/a.wav")) + emptyCab2), false },
        { "selected -1", userCabs (cab ("1", "-1", ir ("/a.wav")) + emptyCab2), false },
        { "selected empty", userCabs (cab ("1", "", ir ("/a.wav")) + emptyCab2), false },
        { "selected missing", userCabs ("<CAB slot=\"1\"/>" + emptyCab2), false },
        { "selected beyond the int range", userCabs (cab ("1", "4294967297", ir ("/a.wav")) + emptyCab2), false },
        { "selected 0 with one IR", userCabs (cab ("1", "0", ir ("/a.wav")) + emptyCab2), false },
        { "selected 3 with two IRs", userCabs (cab ("1", "3", ir ("/a.wav") + ir ("/b.wav")) + emptyCab2), false },
        { "512 IRs", userCabs (cab ("1", "512", irs512) + emptyCab2), true },
        { "513 IRs", userCabs (cab ("1", "1", irs513) + emptyCab2), false },
        { "path of 2048 characters", userCabs (cab ("1", "1", ir (ascii2048)) + emptyCab2), true },
        { "path of 2049 characters", userCabs (cab ("1", "1", ir (ascii2049)) + emptyCab2), false },
        { "non-ASCII characters count once", userCabs (cab ("1", "1", ir (wide2048)) + emptyCab2), true },
        { "drive letter", userCabs (cab ("1", "1", ir ("C:/irs/a.wav")) + emptyCab2), false },
        { "relative path", userCabs (cab ("1", "1", ir ("irs/a.wav")) + emptyCab2), false },
        { "empty path", userCabs (cab ("1", "1", ir ("")) + emptyCab2), false },
        { "missing path", userCabs (cab ("1", "1", "<IR/>") + emptyCab2), false },
        { "tilde with upper-case WAV", userCabs (cab ("1", "1", ir ("~/IRs/a.WAV")) + emptyCab2), true },
        { "absolute AIFF in capitals", userCabs (cab ("1", "1", ir ("/IRS/A.AIFF")) + emptyCab2), true },
        { "mp3", userCabs (cab ("1", "1", ir ("/a.mp3")) + emptyCab2), false },
        { "no extension", userCabs (cab ("1", "1", ir ("/irs/a")) + emptyCab2), false },
        { "the same path twice", userCabs (cab ("1", "1", ir ("/a.wav") + ir ("/a.wav")) + emptyCab2), false },
        { "paths differing in case only", userCabs (cab ("1", "1", ir ("/a.wav") + ir ("/A.wav")) + emptyCab2), true },
        { "the same path in both cabs", userCabs (cab ("1", "1", ir ("/a.wav")) + cab ("2", "1", ir ("/a.wav"))), true },
        { "IR with a child", userCabs (cab ("1", "1", "<IR path=\"/a.wav\"><X/></IR>") + emptyCab2), false },
        { "CAB with a non-IR child", userCabs (cab ("1", "1", ir ("/a.wav") + "<X path=\"/b.wav\"/>") + emptyCab2), false },
    };

    for (const auto& [name, xml, valid] : cases)
    {
        const auto state = stateWith (xml);
        // A state without USER_CABS counts as valid, so without this check a typing error in the
        // XML would let a row that expects true pass without testing anything.
        ASSERT_EQ (state.getNumChildren(), 1) << name << ": the fixture's XML does not parse";
        UserCabsState parsed;
        EXPECT_EQ (parseUserCabs (state, parsed), valid) << name;
    }
}

TEST (UserCabsTree, ReaderOnStatesWithoutOrWithSeveralUserCabs)
{
    // Filled beforehand to show that a successful parse replaces old contents: a state without
    // USER_CABS must leave both cabs empty, not untouched.
    UserCabsState parsed = makeState ({ "/stale.wav" }, 1, { "/stale.wav" }, 1);
    juce::ValueTree state ("tonvikParams");
    state.appendChild (juce::ValueTree ("PARAM"), nullptr);
    EXPECT_TRUE (parseUserCabs (state, parsed));
    EXPECT_EQ (parsed, UserCabsState());

    // An invalid tree is treated like a state that holds no USER_CABS, not as an error.
    EXPECT_TRUE (parseUserCabs (juce::ValueTree(), parsed));

    // The copy is needed because a tree node has a single parent; appending the existing child to
    // the same state again would not make a second one.
    auto twice = stateWith (userCabs (cab ("1", "0") + emptyCab2));
    twice.appendChild (twice.getChild (0).createCopy(), nullptr);
    EXPECT_FALSE (parseUserCabs (twice, parsed));

    // Libraries land by slot number, not by position.
    EXPECT_TRUE (parseUserCabs (stateWith (userCabs (cab ("2", "1", ir ("/two.wav")) + cab ("1", "0"))), parsed));
    EXPECT_EQ (parsed, makeState ({}, 0, { "/two.wav" }, 1));
}

TEST (UserCabsTree, WriteIntoReplacesTheFirstUserCabsAndAppendsItLast)
{
    const auto libraries = makeState ({ "/new.wav" }, 1, {}, 0);

    juce::ValueTree state ("tonvikParams");
    state.appendChild (juce::ValueTree ("PARAM"), nullptr);
    writeUserCabsInto (state, {});
    state.appendChild (juce::ValueTree ("AFTER"), nullptr);
    writeUserCabsInto (state, libraries);

    // The children were PARAM, USER_CABS and AFTER. The old USER_CABS is removed and the new one
    // goes to the end, so the count stays at three and AFTER moves up to index 1.
    ASSERT_EQ (state.getNumChildren(), 3);
    EXPECT_TRUE (state.getChild (1).hasType ("AFTER"));
    EXPECT_TRUE (state.getChild (2).hasType ("USER_CABS"));
    UserCabsState parsed;
    ASSERT_TRUE (parseUserCabs (state, parsed));
    EXPECT_EQ (parsed, libraries);

    // With two such children only the first is replaced.
    state.appendChild (buildUserCabsTree ({}), nullptr);
    // Before this call the filled USER_CABS is at index 2 and the empty one at index 3. Removing
    // the first and appending its replacement leaves the empty one at 2 and the filled one at 3,
    // which the IR counts below tell apart.
    writeUserCabsInto (state, libraries);
    ASSERT_EQ (state.getNumChildren(), 4);
    EXPECT_TRUE (state.getChild (2).hasType ("USER_CABS"));
    EXPECT_TRUE (state.getChild (3).hasType ("USER_CABS"));
    EXPECT_EQ (state.getChild (2).getChild (0).getNumChildren(), 0);
    EXPECT_EQ (state.getChild (3).getChild (0).getNumChildren(), 1);

    // Writing into an invalid tree must do nothing: it neither fails nor turns the handle into a
    // valid tree.
    juce::ValueTree invalid;
    writeUserCabsInto (invalid, libraries);
    EXPECT_FALSE (invalid.isValid());
}

TEST (UserCabsTree, BaselineTextIsStableAndTellsLibrariesApart)
{
    EXPECT_EQ (userCabsText ({}), userCabsText ({}));
    EXPECT_TRUE (userCabsText ({}).startsWith ("<?xml"));
    EXPECT_TRUE (userCabsText ({}).contains ("\r\n"));
    EXPECT_NE (userCabsText ({}), userCabsText (makeState ({ "/a.wav" }, 1, {}, 0)));
    // The lists are equal here and only the selection differs, so a changed selection alone must
    // show in the text.
    EXPECT_NE (userCabsText (makeState ({ "/a.wav", "/b.wav" }, 1, {}, 0)),
               userCabsText (makeState ({ "/a.wav", "/b.wav" }, 2, {}, 0)));
}

TEST (UserCabsTree, BaselineTextIsTheFrameworksTextOfTheTree)
{
    // Stored baselines are compared with this text: it must stay what the framework writes.
    juce::String everyAscii ("/");
    // Starts at 1 because a zero character would end the string. The range takes in the control
    // characters, quotes, ampersand and angle brackets, where escaping rules matter.
    for (int c = 1; c < 128; ++c)
        everyAscii += juce::String::charToString ((juce::juce_wchar) c);
    // The second path mixes characters of two, three and four bytes in UTF-8, so that escaping is
    // compared beyond ASCII too. Only the writer sees these states, so the reader's rules play no
    // part.
    const juce::StringArray paths { everyAscii + ".wav", juce::CharPointer_UTF8 ("/\xd0\x96\xce\xa9 \xe3\x82\xaa\xf0\x9f\x98\x80.aif"),
                                    "/plain/path.wav", "~/x & y/\"q\" <1>.wav" };
    for (const auto& state : { UserCabsState {}, makeState (paths, 2, {}, 0), makeState ({}, 0, paths, 4),
                               makeState (paths, 1, { "/b.wav" }, 1) })
        EXPECT_EQ (userCabsText (state), buildUserCabsTree (state).toXmlString());
}

TEST (UserCabsTree, PathsAreAcceptedAsAFileOfThemTellsTheirExtension)
{
    // These probe where the extension is looked for: after trailing slashes, in dot components,
    // behind a second extension and next to non-ASCII letters. Some literals are split in two, as
    // in "\xb0" "f", because a hex escape would otherwise swallow the following letter as another
    // digit.
    const char* paths[] = { "/a.wav", "/a.WAV", "/x/a.Aiff", "/a.aif", "/a.aifff", "/a.wa", "/.wav", "/a.wav.txt",
                            "/a.wav/", "/a.aif//", "/x/./a.wav", "/x/../a.wav", "/a.wav/..", "/a.wav/.", "/x./a.wav",
                            "~/a.wav", "~/a.wav/..", "~root/a.wav", "//a.wav", "/x//a.wav", "/a.wav ", "/a .wav",
                            "/x\\a.wav", "/a.\xd0\x96wav", "/\xd0\x96.wav", "/a.wa\xd0\x96", "/\xc4\xb0.a\xc4\xb0" "f",
                            "/a.w\xc3\xa0v", "/x\xd0\x96" "aiff", "/\xd0\x96.aiff", "/\xd0\x96.AIF", "relative.wav", "~" };
    for (const auto* text : paths)
    {
        const juce::String path = juce::CharPointer_UTF8 (text);
        // The expectation comes from juce::File itself, so the reader has to agree with it on
        // every path. The prefix test comes first, which keeps relative paths away from File,
        // whose constructor expects an absolute one.
        const bool expected = (path.startsWithChar ('/') || path.startsWithChar ('~'))
                              && juce::File (path).hasFileExtension ("wav;aif;aiff");
        UserCabsState libraries;
        // The XML comes from the writer and not from the ir helper, so special characters in the
        // path arrive escaped.
        EXPECT_EQ (parseUserCabs (stateWith (userCabsText (makeState ({ path }, 1, {}, 0))), libraries), expected) << text;
    }
}
