/*
 * Checks parseGuardedXml from two sides: which inputs it refuses by returning null, and whether
 * the trees it does return match those of juce::parseXML. Small builders make the XML text, and
 * `parse` hands its bytes and a depth limit to the guard. Fixed tables cover chosen cases, a
 * seeded generator adds mixed documents, and the last test compares parse times.
 */
#include "state/XmlParserGuard.h"

#include <gtest/gtest.h>

namespace
{
// The length is passed separately, so the guard gets the exact byte count, malformed bytes
// included. A null result means the text was refused.
std::unique_ptr<juce::XmlElement> parse (const std::string& text, int depth)
{
    return tonvik::state::parseGuardedXml (reinterpret_cast<const juce::uint8*> (text.data()), text.size(), depth);
}

// The root counts as a level: nested (2) is "<a><a></a></a>", which needs a depth limit of at
// least 2.
std::string nested (int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

std::string repeated (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

/** An element per value, as a user library stores its paths. */
std::string entries (const std::string& value, int count)
{
    // The value goes between double quotes as it stands, so callers must pass text that is already
    // escaped. A raw double quote in it would end the attribute early.
    return "<a>" + repeated ("<e p=\"" + value + "\"/>", count) + "</a>";
}

TEST (XmlParserGuard, ParsesOnlyWhatPassesEveryCheck)
{
    const std::string bom ("\xef\xbb\xbf");
    const std::string declaration ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    struct Case { const char* what; std::string text; int depth; bool parsed; };
    // `depth` is the limit given to the guard, and `parsed` tells whether a tree must come back.
    // The limit itself is still allowed: 8 levels pass at depth 8 and 9 do not.
    const Case cases[] = {
        { "plain", "<a x=\"1\"/>", 4, true },
        { "declaration", declaration + "<a/>", 4, true },
        { "byte-order mark", bom + "<a/>", 4, true },
        { "byte-order mark and declaration", bom + declaration + "<a/>", 4, true },
        { "nested to the limit", nested (8), 8, true },
        { "one level deeper", nested (9), 8, false },
        { "30,000 levels (the parser would overflow the stack)", nested (30000), 8, false },
        { "late processing instruction", "<a><?x?>t</a>", 4, false },
        { "two marks", bom + bom + "<a/>", 4, false },
        { "malformed UTF-8", "<a>\xC3</a>", 4, false },
        { "document type", "<!DOCTYPE a><a/>", 4, false },
        { "empty", "", 4, false },
        { "only a mark", bom, 4, false },
        // The framework's parser takes time growing with the references in a value times its
        // length: the references it would expand are decoded before it sees them, the rest bounded.
        { "a path of 4096 quotes", entries (repeated ("&quot;", 4096), 1), 4, true },
        { "2000 paths with apostrophes", entries ("/home/me/Jo&apos;s IRs/cab &amp; room &lt;1&gt;.wav", 2000), 4, true },
        { "a 4 MB value of references", "<a x=\"" + repeated ("&amp;", 800000) + "\"/>", 4, true },
        { "many long values of references", entries (repeated ("&#1046;", 4096), 1000), 4, true },
        { "a 4 MB value of references the parser expands itself (4 s to parse)",
          "<a x=\"" + repeated ("&#00000065;", 400000) + "\"/>", 4, false },
        { "references in text are cheap", "<a>" + repeated ("&amp;", 200000) + "</a>", 4, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parse (c.text, c.depth) != nullptr, c.parsed) << c.what;
}

TEST (XmlParserGuard, ReadsTheSameTreeAsTheFrameworksParser)
{
    // Covers named references in mixed case, decimal and hexadecimal ones, unknown names, numbers
    // that are no valid character, and reference-like text inside comments and CDATA, which must
    // stay as written. The last text puts runs of thousands of characters next to comments, CDATA,
    // child elements and a CRLF.
    const std::string texts[] = {
        "<a x=\"&amp;&quot;&apos;&lt;&gt;\" y='&AMP;&Quot;&LT;&gT;'/>",
        "<a x=\"&#1046;&#x416;&#X416;&#xd0;&#10;&#13;&#9;&#128512;&#x1F600;\"/>",
        "<a x=\"raw \xd0\x96 and &gt; > \" y='with \" inside &amp; out' z=\"it's\"/>",
        "<a><b p=\"/x/&amp;y.wav\"/><b p=\"plain\"/><!-- \"&amp; --><![CDATA[x=\"&amp;\"]]>t&amp;&#1046;<c q=\"&lt;d e=&quot;&amp;#1046;&quot;/&gt;&#10;\"/></a>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<a x=\"&#10;\"\n   y=\"2\">  <b/>\n</a>",
        "<a x=\"&#00000065;&amp;\"/>",
        "<a x=\"&unknown;\"/>",
        "<a x=\"&#0;&#xD800;&#x110000;\"/>",
        "<a><S>" + std::string (5000, 'Q') + "</S><S>\n  " + std::string (3000, 'Q') + "  </S><S>" + std::string (2000, ' ')
            + "</S><T>" + std::string (2000, 'Q') + "<!-- c -->" + std::string (2000, 'R') + "</T>" + std::string (2000, 'Z')
            + "<U/>" + std::string (1500, 'Q') + "<![CDATA[x]]>" + std::string (1500, 'Q') + "\r\n</a>",
    };
    for (const auto& text : texts)
    {
        const auto guarded = parse (text, 4);
        const auto framework = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        // Both results must exist before the comparison below dereferences them, hence ASSERT
        // rather than EXPECT.
        ASSERT_NE (framework, nullptr) << text;
        ASSERT_NE (guarded, nullptr) << text;
        // Passing false makes the order of attributes count as well.
        EXPECT_TRUE (guarded->isEquivalentTo (framework.get(), false))
            << text << "\n" << guarded->toString() << "\n" << framework->toString();
    }
}

TEST (XmlParserGuard, RandomDocumentsReadAsTheFrameworksParserReadsThem)
{
    // Documents made of the pieces the decoding treats apart; whatever the guard parses must
    // come out as the framework's own parser reads the same text.
    const char* valuePieces[] = { "a", " ", "&amp;", "&AMP;", "&quot;", "&apos;", "&lt;", "&Gt;", "&#1046;", "&#x416;",
                                  "&#10;", "&#13;", "&#00000065;", "&bogus;", "&", ">", "'", "\xd0\x96", "&#xD800;",
                                  "&#x10FFFF;", "&#1114111;", "&#65536;", "&#x1F600;" };
    const char* textPieces[] = { "t", " ", "\n", "\r\n", "&amp;", "&#1046;", "<!-- c -->", "<![CDATA[c&amp;]]>",
                                 "<e/>" };
    const std::string longText (1500, 'Q');
    // The fixed seed gives the same documents on every run, so a failure can be repeated.
    juce::Random random (44);
    const auto pick = [&random] (const auto& pieces) { return std::string (pieces[random.nextInt ((int) std::size (pieces))]); };

    int parsed = 0;
    for (int round = 0; round < 3000; ++round)
    {
        std::string text = "<a";
        // The counter also names the attributes: a draw of 3 yields v2, v1 and v0, so no element
        // repeats a name. A draw of 0 leaves the element without attributes.
        for (int n = random.nextInt (4); --n >= 0;)
        {
            const char quote = random.nextBool() ? '"' : '\'';
            std::string value;
            for (int k = random.nextInt (6); --k >= 0;)
            {
                auto piece = pick (valuePieces);
                // A piece holding the quote character in use is dropped, as it would close the
                // value early. The apostrophe piece therefore appears only in double-quoted
                // values.
                if (piece.find (quote) == std::string::npos)
                    value += piece;
            }
            text += " v" + std::to_string (n) + "=" + quote + value + quote;
        }
        text += ">";
        // Adds up to five pieces of content; about one in eight is the 1500-character run.
        for (int k = random.nextInt (6); --k >= 0;)
            text += random.nextInt (8) == 0 ? longText : pick (textPieces);
        text += "</a>";

        const auto guarded = parse (text, 4);
        // The guard may refuse a generated document, for instance one with a bare ampersand, so a
        // refusal is skipped and not counted as a failure.
        if (guarded == nullptr)
            continue;
        ++parsed;
        const auto framework = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        ASSERT_NE (framework, nullptr) << text;
        ASSERT_TRUE (guarded->isEquivalentTo (framework.get(), false)) << text;
    }
    // Without this minimum, a guard that refused everything would skip every comparison and still
    // pass.
    EXPECT_GT (parsed, 1000);
}

TEST (XmlParserGuard, ValuesOfManyReferencesTakeNoLongerThanPlainOnes)
{
    // As long as a path library's largest state: a value of references against one of letters.
    const auto timed = [] (const std::string& value)
    {
        // The text is built before the clock starts, so only parsing and the check of its result
        // are timed.
        const auto text = entries (value, 1000);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_NE (parse (text, 4), nullptr);
        return juce::Time::getMillisecondCounterHiRes() - start;
    };
    // Both pieces are 7 bytes long, so each value is 7 × 2048 = 14336 bytes and the two documents
    // have equal length. Any difference in time comes from the references.
    const auto plain = timed (repeated ("abcdefg", 2048));
    const auto references = timed (repeated ("&#1046;", 2048));
    // The bound is relative, to suit slow and fast machines, and the fixed 50 ms absorbs jitter
    // when the plain run is very short. A plain run of 10 ms allows 250 ms.
    EXPECT_LT (references, 20.0 * plain + 50.0);
}
} // namespace
