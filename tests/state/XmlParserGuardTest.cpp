#include "state/XmlParserGuard.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::XmlElement> parse (const std::string& text, int depth)
{
    return tonvik::state::parseGuardedXml (reinterpret_cast<const juce::uint8*> (text.data()), text.size(), depth);
}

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
    return "<a>" + repeated ("<e p=\"" + value + "\"/>", count) + "</a>";
}

TEST (XmlParserGuard, ParsesOnlyWhatPassesEveryCheck)
{
    const std::string bom ("\xef\xbb\xbf");
    const std::string declaration ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    struct Case { const char* what; std::string text; int depth; bool parsed; };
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
        // The parser's time grows with the references in a value times its length.
        { "a path of 4096 quotes", entries (repeated ("&quot;", 4096), 1), 4, true },
        { "2000 paths with apostrophes", entries ("/home/me/Jo&apos;s IRs/cab &amp; room &lt;1&gt;.wav", 2000), 4, true },
        { "a 4 MB value of references (4 s to parse)", "<a x=\"" + repeated ("&amp;", 800000) + "\"/>", 4, false },
        { "many long values of references", entries (repeated ("&amp;", 4096), 8), 4, false },
        { "references in text are cheap", "<a>" + repeated ("&amp;", 200000) + "</a>", 4, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parse (c.text, c.depth) != nullptr, c.parsed) << c.what;
}
} // namespace
