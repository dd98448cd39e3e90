/*
 * Checks the functions that screen and repair saved parameter state: a scan of raw XML text, a
 * strict number parser, validation of a parsed element, normalisation of a ValueTree, and smaller
 * helpers that edit entries or turn user libraries into text. Validation and normalisation take a
 * ParameterHost's apvts, because entries are compared with the parameters registered there. The
 * large tests run tables of named cases, so a failure prints the case and the loop goes on. The
 * helpers at the top build small inputs and read trees back without calling the code under test.
 */
#include "TestParameters.h"
#include "state/ParameterTreeChecks.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tonvik::state;

namespace
{
// The scan takes a pointer and a byte count, so the length comes from the string itself and a
// zero-length text still passes a valid pointer.
bool plausible (const std::string& text)
{
    return isPlausibleXml (reinterpret_cast<const juce::uint8*> (text.data()), text.size());
}

// The children are pasted in as raw markup without escaping. That lets a case put text, foreign
// elements or a second library part inside the root.
juce::String wrap (const juce::String& children, const juce::String& root = "tonvikParams")
{
    return "<" + root + ">" + children + "</" + root + ">";
}

// The smallest user-library part that validation accepts: both slots must be present even when
// neither holds a file. The one-cab case further down is refused for lacking slot 2.
const juce::String emptyCabs = "<USER_CABS><CAB slot=\"1\" selected=\"0\"/><CAB slot=\"2\" selected=\"0\"/></USER_CABS>";

/** A user-library baseline child whose cab 1 holds `path`. */
juce::String baselineOf (const juce::String& path)
{
    return "<USER_CABS_BASELINE><CAB slot=\"1\" selected=\"1\"><IR path=\"" + path + "\"/></CAB>"
           "<CAB slot=\"2\" selected=\"0\"/></USER_CABS_BASELINE>";
}

// Values keep the type the caller wrote, so 0.5 enters the tree as a number and "1.7" as text.
// Normalisation has to cope with both in the same tree.
juce::ValueTree paramTree (std::initializer_list<std::pair<const char*, juce::var>> entries)
{
    juce::ValueTree tree ("tonvikParams");
    for (const auto& [id, value] : entries)
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);
    return tree;
}

// Lists the children in tree order. A child that is not a PARAM contributes its type name, so one
// list can show where USER_CABS sits among the parameter ids.
juce::StringArray idsOf (const juce::ValueTree& tree)
{
    juce::StringArray ids;
    for (const auto& child : tree)
        ids.add (child.hasType ("PARAM") ? child["id"].toString() : child.getType().toString());
    return ids;
}

// Returns the first entry with this id, so with repeats a later value stays hidden. Tests that
// care about repeats must also count the children.
double valueOf (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.hasType ("PARAM") && child["id"].toString() == id)
            return (double) child["value"];
    // NaN compares unequal to everything, so a missing entry makes the caller's comparison fail
    // instead of passing as 0.
    return std::nan ("");
}
} // namespace

// The scan judges structure only, before a parser sees the bytes. Plain text and empty data
// therefore pass; it is up to later steps to find that there is no usable root.
TEST (ParameterTreeChecks, PlausibleXmlScan)
{
    struct Case { const char* name; std::string text; bool expected; };
    // At most four elements may be open at once, and a self-closing one counts as a level. With a,
    // b and c open, a self-closing d is the fourth and passes; with d open too, a self-closing e
    // is the fifth and fails. The XML declaration does not count, and brackets inside quotes,
    // comments or CDATA are skipped.
    const Case cases[] = {
        { "declaration and four nested elements", "<?xml version=\"1.0\"?><a><b><c><d/></c></b></a>", true },
        { "four open elements", "<a><b><c><d></d></c></b></a>", true },
        { "fifth nested opening tag", "<a><b><c><d><e></e></d></c></b></a>", false },
        { "self-closing inside four open", "<a><b><c><d><e/></d></c></b></a>", false },
        { "self-closing inside three open", "<a><b><c><d/></c></b></a>", true },
        { "closing tag without opening", "</a>", false },
        { "unclosed element", "<a><b></b>", false },
        { "no markup at all", "just text", true },
        { "empty data", "", true },
        { "comment without terminator", "<a><!-- open</a>", false },
        { "CDATA without terminator", "<a><![CDATA[ x </a>", false },
        { "processing instruction without terminator", "<?xml version=\"1.0\"<a/>", false },
        { "closed comment and CDATA", "<a><!-- <b> --><![CDATA[<c>]]></a>", true },
        { "document type declaration", "<!DOCTYPE a><a/>", false },
        { "entity declaration", "<a><!ENTITY x \"y\"></a>", false },
        { "quoted > and < in attributes", "<a x=\">\" y='<'/>", true },
        { "< inside a tag outside quotes", "<a <b/>", false },
        { "tag running to the end", "<a x=\"1\"", false },
        { "unterminated quote", "<a x=\"1/>", false },
        { "text after the root", "<a/>trailing", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (plausible (c.text), c.expected) << c.name;

    // A null pointer with a non-zero length must be refused without being read. The empty case
    // above differs: its pointer is valid and its length is 0.
    EXPECT_FALSE (isPlausibleXml (nullptr, 4));
}

TEST (ParameterTreeChecks, StrictNumbers)
{
    struct Case { const char* text; bool ok; double value; };
    // Blanks are allowed around a number but not inside it, and a digit is needed on at least one
    // side of the point. Results too small for a double become 0, as with 1e-400, while results
    // too large are refused, as with 1e999. An exponent of twenty digits is refused with either
    // sign, even where the value would round to 0.
    const Case cases[] = {
        { "0.5", true, 0.5 },
        { "  -12 \t", true, -12.0 },
        { "+3", true, 3.0 },
        { "1e3", true, 1000.0 },
        { "2.5E-2", true, 0.025 },
        { ".5", true, 0.5 },
        { "5.", true, 5.0 },
        { "-0", true, 0.0 },
        { "0001.250", true, 1.25 },
        { "1e-400", true, 0.0 },
        { "1E+0002", true, 100.0 },
        { "", false, 0 },
        { ".", false, 0 },
        { "-", false, 0 },
        { "+", false, 0 },
        { "1e", false, 0 },
        { "1e+", false, 0 },
        { "1,5", false, 0 },
        { "0x10", false, 0 },
        { "1.2.3", false, 0 },
        { "1 2", false, 0 },
        { "nan", false, 0 },
        { "inf", false, 0 },
        { "-inf", false, 0 },
        { "1e999", false, 0 },
        { "1e99999999999999999999", false, 0 },
        { "1e-99999999999999999999", false, 0 },
        { "--1", false, 0 },
        { "1f", false, 0 },
        { "e5", false, 0 },
    };

    for (const auto& c : cases)
    {
        // No case yields -777, so finding it afterwards proves that a failed parse left the
        // caller's variable alone. Callers can thus keep a previous value across a refusal.
        double out = -777.0;
        EXPECT_EQ (parseStrictNumber (c.text, out), c.ok) << '"' << c.text << '"';
        if (c.ok)
            EXPECT_DOUBLE_EQ (out, c.value) << '"' << c.text << '"';
        else
            EXPECT_EQ (out, -777.0) << "output touched for \"" << c.text << '"';
    }

    // Long digit runs are read in full, not cut at some buffer size.
    double out = 0.0;
    // The digit 1 stands at decimal place 401, so the text means 1e-401 times 1e401, which is 1. A
    // parser that cut the digits short would see only zeros and return 0.
    ASSERT_TRUE (parseStrictNumber ("0." + juce::String::repeatedString ("0", 400) + "1e401", out));
    EXPECT_DOUBLE_EQ (out, 1.0);
    // 308 nines are just under 1e308 and fit in a double, whose largest value is about 1.8e308.
    // One more nine gives nearly 1e309, which overflows and must be refused.
    ASSERT_TRUE (parseStrictNumber (juce::String::repeatedString ("9", 308), out));
    EXPECT_TRUE (std::isfinite (out));
    EXPECT_FALSE (parseStrictNumber (juce::String::repeatedString ("9", 309), out));
}

// Validation only answers yes or no about a parsed element. It checks tags, ids and number syntax,
// and leaves limiting to normalisation, which is why a cabBlend of 7 is still valid here.
TEST (ParameterTreeChecks, Validation)
{
    tonvik::test::ParameterHost host;

    struct Case { const char* name; juce::String xml; bool valid; };
    // Repeated ids are compared as numbers, not as text: 50 and 5e1 are equal and pass, 50 and 51
    // conflict and fail. The old ids mix and inputGain are accepted although normalisation drops
    // them, and they follow the same rule on repeats. Tags and ids must match in letter case.
    const Case cases[] = {
        { "one entry", wrap ("<PARAM id=\"cabBlend\" value=\"0.5\"/>"), true },
        { "no entries", wrap (""), true },
        { "legacy mix and inputGain", wrap ("<PARAM id=\"mix\" value=\"1\"/><PARAM id=\"inputGain\" value=\"-3\"/>"), true },
        { "valid user libraries", wrap ("<PARAM id=\"cabBlend\" value=\"0.5\"/>" + emptyCabs), true },
        { "same id twice, equal values", wrap ("<PARAM id=\"push\" value=\"50\"/><PARAM id=\"push\" value=\"5e1\"/>"), true },
        { "value out of range", wrap ("<PARAM id=\"cabBlend\" value=\"7\"/>"), true },
        { "root tag in other letter case", wrap ("", "TONVIKPARAMS"), false },
        { "root of another tag", wrap ("", "tonvikState"), false },
        { "unknown parameter id", wrap ("<PARAM id=\"volume\" value=\"1\"/>"), false },
        { "id in other letter case", wrap ("<PARAM id=\"CABBLEND\" value=\"1\"/>"), false },
        { "empty id", wrap ("<PARAM id=\"\" value=\"1\"/>"), false },
        { "missing value", wrap ("<PARAM id=\"push\"/>"), false },
        { "missing id", wrap ("<PARAM value=\"1\"/>"), false },
        { "value abc", wrap ("<PARAM id=\"push\" value=\"abc\"/>"), false },
        { "value with unit", wrap ("<PARAM id=\"push\" value=\"50%\"/>"), false },
        { "entry with a child", wrap ("<PARAM id=\"push\" value=\"1\"><X/></PARAM>"), false },
        { "entry with text", wrap ("<PARAM id=\"push\" value=\"1\">text</PARAM>"), false },
        { "same id twice, different values", wrap ("<PARAM id=\"push\" value=\"50\"/><PARAM id=\"push\" value=\"51\"/>"), false },
        { "legacy id twice, different values", wrap ("<PARAM id=\"mix\" value=\"1\"/><PARAM id=\"mix\" value=\"0\"/>"), false },
        { "other child", wrap ("<EXTRA/>"), false },
        { "entry tag in lower case", wrap ("<param id=\"push\" value=\"1\"/>"), false },
        { "text in the root", wrap ("hello<PARAM id=\"push\" value=\"1\"/>"), false },
        { "user libraries with one cab", wrap ("<USER_CABS><CAB slot=\"1\" selected=\"0\"/></USER_CABS>"), false },
        { "two user-library parts", wrap (emptyCabs + emptyCabs), false },
        { "user library path not absolute", wrap ("<USER_CABS><CAB slot=\"1\" selected=\"1\"><IR path=\"a.wav\"/></CAB>"
                                                  "<CAB slot=\"2\" selected=\"0\"/></USER_CABS>"), false },
        { "a user-library baseline beside the libraries", wrap (emptyCabs + baselineOf ("/irs/a.wav")), true },
        { "two user-library baselines", wrap (emptyCabs + baselineOf ("/irs/a.wav") + baselineOf ("/irs/b.wav")), false },
        { "user-library baseline with one cab", wrap ("<USER_CABS_BASELINE><CAB slot=\"1\" selected=\"0\"/></USER_CABS_BASELINE>"), false },
        { "user-library baseline path not absolute", wrap (baselineOf ("a.wav")), false },
        { "user-library baseline in other letter case", wrap ("<USER_CABS_Baseline><CAB slot=\"1\" selected=\"0\"/>"
                                                             "<CAB slot=\"2\" selected=\"0\"/></USER_CABS_Baseline>"), false },
    };

    for (const auto& c : cases)
    {
        // The markup of each case has to parse, so that a refusal comes from validateStateTree and
        // not from the XML parser. The assertion also guards the dereference that follows.
        auto xml = juce::parseXML (c.xml);
        ASSERT_NE (xml, nullptr) << c.name;
        EXPECT_EQ (validateStateTree (*xml, host.apvts), c.valid) << c.name;
    }
}

// After normalisation the tree holds exactly one entry for each parameter that is not excluded,
// with a value the parameter can take, and the other children survive.
TEST (ParameterTreeChecks, NormalisationKeepsOneLegalEntryPerParameter)
{
    tonvik::test::ParameterHost host;

    // The input mixes an excluded id, two old ids, a repeat of cabBlend, and values out of range
    // or between steps, given partly as numbers and partly as text.
    auto tree = paramTree ({ { "bypassOn", 1 }, { "cabBlend", "1.7" }, { "mix", 0.5 }, { "inputGain", 3 },
                             { "cabBlend", 0.2 }, { "cabEqHPF", "5" }, { "cabEqLPF", "25000" }, { "eq60", "3.14" },
                             { "cab1Index", "30" }, { "clipMode", "1.6" }, { "unmudThresh", "-100" } });
    // Index 3 puts USER_CABS behind bypassOn, cabBlend and mix. Once bypassOn and mix are removed,
    // only cabBlend is left in front of it, hence the position 1 expected at the end.
    tree.addChild (juce::ValueTree ("USER_CABS"), 3, nullptr);
    tree.setProperty ("cabUserBaseline", "text", nullptr);

    // The last argument names parameters to leave out. Their entries are removed, and they are not
    // added back with a default when the gaps are filled.
    ASSERT_TRUE (normaliseStateTree (tree, host.apvts, { "bypassOn" }));

    const auto ids = idsOf (tree);
    EXPECT_FALSE (ids.contains ("bypassOn"));
    EXPECT_FALSE (ids.contains ("mix"));
    EXPECT_FALSE (ids.contains ("inputGain"));
    // Thirty parameters remain without bypassOn, and USER_CABS is the one extra child. A surviving
    // repeat or old id would raise the count.
    EXPECT_EQ (ids.size(), 30 + 1);

    // The first entry wins and is limited; later repeats are dropped.
    EXPECT_DOUBLE_EQ (valueOf (tree, "cabBlend"), 1.0);
    // Limiting follows the parameter's own range, not the written number: 5 becomes 0 for
    // cabEqHPF, and 25000 becomes 20001 for cabEqLPF.
    EXPECT_DOUBLE_EQ (valueOf (tree, "cabEqHPF"), 0.0);
    EXPECT_DOUBLE_EQ (valueOf (tree, "cabEqLPF"), 20001.0);
    // Stepped values go to the nearest step: 3.14 becomes 3.1 here, and the clipMode of 1.6 below
    // becomes 2. The tolerance leaves room for single-precision rounding.
    EXPECT_NEAR (valueOf (tree, "eq60"), 3.1, 1e-5);
    EXPECT_DOUBLE_EQ (valueOf (tree, "cab1Index"), 25.0);
    EXPECT_DOUBLE_EQ (valueOf (tree, "clipMode"), 2.0);
    EXPECT_NEAR (valueOf (tree, "unmudThresh"), -48.0, 1e-5);

    // Missing parameters are appended with their defaults, in parameter order.
    EXPECT_DOUBLE_EQ (valueOf (tree, "cab2Delay"), 0.0);
    EXPECT_DOUBLE_EQ (valueOf (tree, "cab2Index"), 10.0);
    // Defaults other than 0, such as this 1 and the 10 above, show that the appended entries carry
    // the parameter's real default.
    EXPECT_DOUBLE_EQ (valueOf (tree, "cabEqBypass"), 1.0);
    EXPECT_LT (ids.indexOf ("outputGain"), ids.indexOf ("eq8k"));

    // Other children and root properties stay where they were.
    EXPECT_EQ (ids.indexOf ("USER_CABS"), 1);
    EXPECT_EQ (tree["cabUserBaseline"].toString(), "text");
}

// A refusal is all or nothing: a caller may go on using its tree after false, because no entry has
// been removed, limited or appended.
TEST (ParameterTreeChecks, NormalisationRefusalsLeaveTheTreeUntouched)
{
    tonvik::test::ParameterHost host;

    struct Case { const char* name; juce::ValueTree tree; };
    auto otherCase = paramTree ({ { "push", 10 } });
    // Only the letter case of the root type differs here. The entry inside is valid, so nothing
    // but the type can cause the refusal.
    auto renamed = juce::ValueTree ("TONVIKPARAMS");
    renamed.appendChild (otherCase.getChild (0).createCopy(), nullptr);

    // In the second case the valid push comes before the bad size. Code that edited entries while
    // still checking them would already have filled or changed the tree by the time it met "abc".
    const Case cases[] = {
        { "root type in other letter case", renamed },
        { "value that is no number", paramTree ({ { "push", 10 }, { "size", "abc" } }) },
        { "missing value", [] { auto t = paramTree ({}); t.appendChild (juce::ValueTree ("PARAM", { { "id", "push" } }), nullptr); return t; }() },
        { "invalid tree", juce::ValueTree() },
    };

    for (const auto& c : cases)
    {
        // Copying a ValueTree shares the same underlying node, so this does not protect the
        // original. Only createCopy gives an independent tree to compare with afterwards.
        auto tree = c.tree;
        const auto before = tree.createCopy();
        EXPECT_FALSE (normaliseStateTree (tree, host.apvts, { "bypassOn" })) << c.name;
        // Two invalid trees count as equivalent, so this check also holds for the case that passes
        // an invalid tree.
        EXPECT_TRUE (tree.isEquivalentTo (before)) << c.name;
    }
}

TEST (ParameterTreeChecks, NormalisationOfAFloodOfRepeats)
{
    tonvik::test::ParameterHost host;

    juce::ValueTree tree ("tonvikParams");
    // The loop adds 40000 children: 10000 push, 10000 bypassOn and 20000 mix. Of these a single
    // push may remain, and the other 29 parameters are filled in from their defaults.
    for (int i = 0; i < 20000; ++i)
    {
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", i % 2 == 0 ? "push" : "bypassOn" }, { "value", 40 } }), nullptr);
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", "mix" }, { "value", 1 } }), nullptr);
    }

    ASSERT_TRUE (normaliseStateTree (tree, host.apvts, { "bypassOn" }));
    EXPECT_EQ (tree.getNumChildren(), 30);
    EXPECT_DOUBLE_EQ (valueOf (tree, "push"), 40.0);
}

TEST (ParameterTreeChecks, EntryEdits)
{
    // bypassOn appears twice, apart from each other, so a removal that stopped at the first match
    // would be noticed.
    auto tree = paramTree ({ { "push", 1 }, { "bypassOn", 1 }, { "size", 2 }, { "inputGain", 0 }, { "bypassOn", 0 } });
    tree.setProperty ("isStateA", true, nullptr);

    // An existing entry is changed in place and a missing one is appended at the end. The id list
    // below shows both: size keeps its third position and cabBlend comes last.
    setParamChildValue (tree, "size", 42.5);
    setParamChildValue (tree, "cabBlend", 0.25);
    EXPECT_DOUBLE_EQ (valueOf (tree, "size"), 42.5);
    EXPECT_EQ (idsOf (tree).joinIntoString (","), "push,bypassOn,size,inputGain,bypassOn,cabBlend");

    // Stripping removes the isStateA property and both bypassOn entries, and also the old
    // inputGain entry. The remaining entries keep their order.
    stripTransientStateProps (tree);
    EXPECT_FALSE (tree.hasProperty ("isStateA"));
    EXPECT_EQ (idsOf (tree).joinIntoString (","), "push,size,cabBlend");

    // Many matching entries take the bulk path; the order of the rest is kept.
    juce::ValueTree many ("tonvikParams");
    // Entries to remove and to keep alternate, so a removal that skipped the element after each
    // deleted one would leave the wrong set. The ids p0 to p99 are no real parameters; matching
    // goes by id alone and needs no host.
    for (int i = 0; i < 100; ++i)
    {
        many.appendChild (juce::ValueTree ("PARAM", { { "id", "bypassOn" }, { "value", 1 } }), nullptr);
        many.appendChild (juce::ValueTree ("PARAM", { { "id", "p" + juce::String (i) }, { "value", i } }), nullptr);
    }
    many.appendChild (juce::ValueTree ("USER_CABS"), nullptr);
    removeParamEntries (many, "bypassOn");
    ASSERT_EQ (many.getNumChildren(), 101);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (many.getChild (i)["id"].toString(), "p" + juce::String (i));
    EXPECT_TRUE (many.getChild (100).hasType ("USER_CABS"));
}

TEST (ParameterTreeChecks, UserLibraryBaselineText)
{
    // The baseline is compared as text, so layout matters too: the declaration, the two-space
    // indent and the CRLF line ends written by JUCE are part of the result.
    const auto expectedEmpty = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                             "<USER_CABS>\r\n"
                                             "  <CAB slot=\"1\" selected=\"0\"/>\r\n"
                                             "  <CAB slot=\"2\" selected=\"0\"/>\r\n"
                                             "</USER_CABS>\r\n");

    // A tree without user libraries gives the text of two empty cabs, not an empty string. The
    // empty string is kept for libraries that are malformed, as in the last case below.
    EXPECT_EQ (userCabsTextOfTree (paramTree ({ { "push", 1 } })), expectedEmpty);

    // Slot 2 comes first in the input, but the text lists slot 1 first. Two trees that differ only
    // in that order therefore give the same text. The capitals in the path must survive.
    auto withLibrary = juce::ValueTree::fromXml (wrap ("<USER_CABS><CAB slot=\"2\" selected=\"1\"><IR path=\"/irs/a.WAV\"/></CAB>"
                                                       "<CAB slot=\"1\" selected=\"0\"/></USER_CABS>"));
    const auto text = userCabsTextOfTree (withLibrary);
    EXPECT_TRUE (text.contains ("<CAB slot=\"1\" selected=\"0\"/>")) << text;
    EXPECT_LT (text.indexOf ("slot=\"1\""), text.indexOf ("slot=\"2\""));
    EXPECT_TRUE (text.contains ("path=\"/irs/a.WAV\"")) << text;

    // The number is refused for its leading zeros and not read as 7, so the whole part counts as
    // malformed.
    auto invalid = juce::ValueTree::fromXml (wrap ("<USER_CABS><CAB slot=\"1\" selected=\"007\"/><CAB slot=\"2\" selected=\"0\"/></USER_CABS>"));
    EXPECT_EQ (userCabsTextOfTree (invalid), juce::String());
}

TEST (ParameterTreeChecks, ParamEntriesAreCollectedInDocumentOrder)
{
    // The root itself is a PARAM and is collected too. The walk visits a parent before its
    // children and goes through the X element, so b and its child c come before d.
    auto tree = juce::ValueTree::fromXml ("<PARAM id=\"a\"><X><PARAM id=\"b\"><PARAM id=\"c\"/></PARAM></X><PARAM id=\"d\"/></PARAM>");
    juce::Array<juce::ValueTree> found;
    collectParamChildren (tree, found);

    juce::StringArray ids;
    for (const auto& node : found)
        ids.add (node["id"].toString());
    EXPECT_EQ (ids.joinIntoString (","), "a,b,c,d");
}
