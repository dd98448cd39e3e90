/*
 * Serialises an XML tree into the framework's binary state block. appendElement walks the tree
 * depth first, writing the tags itself and sending attribute values and text through
 * appendEscaped; they all append to one growing string. writeCompactXmlBlock then frames the
 * finished string with a tag, a length and a closing zero byte.
 */
#include "state/CompactXmlBlock.h"

#include <cstring>
#include <string>

namespace tonvik::state
{
namespace
{
/** Characters the readers take as they are in UTF-8: no surrogate, none of the noncharacters
    the reader uses as stand-ins, nothing beyond U+10FFFF. Others stay references. */
bool isWrittenAsItself (juce::juce_wchar c)
{
    return (c < 0xd800 || c > 0xdfff) && (c < 0xfdd0 || c > 0xfdef) && c <= 0x10ffff;
}

void appendReference (std::string& out, juce::uint32 c)
{
    out += "&#";
    out += std::to_string (c);
    out += ';';
}

/** Escapes what markup needs (`&`, `<`, `>`, the quotation mark and control characters); an
    attribute keeps its line breaks and tabs as references, a text element as they are. */
void appendEscaped (std::string& out, const juce::String& text, bool inAttribute)
{
    const auto* p = text.toRawUTF8();
    for (;;)
    {
        // Ordinary ASCII is copied as one run instead of a character at a time. For "a&b" the loop
        // appends "a", then the ampersand's reference, then "b".
        const auto* run = p;
        while ((unsigned char) *p >= 0x20 && (unsigned char) *p < 0x80 && *p != '&' && *p != '<' && *p != '>' && *p != '"')
            ++p;
        out.append (run, (size_t) (p - run));

        // A run also stops at the zero byte that ends the text, which is the loop's one way out.
        const auto c = (unsigned char) *p;
        if (c == 0)
            return;

        if (c >= 0x80)
        {
            // Decodes the whole multi-byte character, so the test sees its code point and p moves
            // past all of its bytes together.
            juce::CharPointer_UTF8 reader (p);
            const auto character = reader.getAndAdvance();
            const auto* next = reader.getAddress();
            if (isWrittenAsItself (character))
                out.append (p, (size_t) (next - p));
            else
                appendReference (out, (juce::uint32) character);
            p = next;
            continue;
        }

        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&#34;"; break;
            case '\t': case '\n': case '\r':
                if (inAttribute)
                    appendReference (out, c);
                else
                    out.push_back ((char) c);
                break;
            default: appendReference (out, c); break;
        }
        ++p;
    }
}

// Recurses once per level of nesting, so stack use grows with the depth of the tree.
void appendElement (std::string& out, const juce::XmlElement& element)
{
    if (element.isTextElement())
    {
        appendEscaped (out, element.getText(), false);
        return;
    }

    out += '<';
    out += element.getTagName().toRawUTF8();
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        out += ' ';
        out += element.getAttributeName (i).toRawUTF8();
        out += "=\"";
        appendEscaped (out, element.getAttributeValue (i), true);
        out += '"';
    }

    if (element.getFirstChildElement() == nullptr)
    {
        out += "/>";
        return;
    }

    out += '>';
    for (const auto* child : element.getChildIterator())
        appendElement (out, *child);
    out += "</";
    out += element.getTagName().toRawUTF8();
    out += '>';
}
} // namespace

void writeCompactXmlBlock (const juce::XmlElement& xml, juce::MemoryBlock& out)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    appendElement (text, xml);

    // The stored length counts the text alone: a text of 100 bytes gives a block of 109, with 100
    // in the length field.
    juce::MemoryBlock block (8 + text.size() + 1, false);
    auto* bytes = static_cast<char*> (block.getData());
    std::memcpy (bytes, "VC2!", 4);
    // The length is little-endian whatever the machine's byte order.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    std::memcpy (bytes + 4, &length, 4);
    std::memcpy (bytes + 8, text.data(), text.size());
    bytes[8 + text.size()] = 0;
    // `out` keeps its old contents until the new block is complete.
    out.swapWith (block);
}
} // namespace tonvik::state
