#include "state/FoldedXmlParse.h"
#include "state/ByteScan.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tonvik::state
{
namespace
{
// U+FDD0, a noncharacter: never in a text we write.
constexpr const char* standIn = "\xef\xb7\x90";
constexpr size_t standInBytes = 3;
// Our trees carry at most three attributes on an element.
constexpr int maxFoldedAttributesPerTag = 64;

bool equalsIgnoringCase (const juce::uint8* text, size_t length, const char* name)
{
    if (std::strlen (name) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) text[i]) != (juce::juce_wchar) name[i])
            return false;
    return true;
}

/** The character a reference stands for, as the framework's parser reads it; 0 for one it
    would read otherwise or that is no valid character. */
juce::juce_wchar referencedCharacter (const juce::uint8* name, size_t length)
{
    if (length < 2 || name[0] != '#')
    {
        if (equalsIgnoringCase (name, length, "amp"))  return '&';
        if (equalsIgnoringCase (name, length, "quot")) return '"';
        if (equalsIgnoringCase (name, length, "apos")) return '\'';
        if (equalsIgnoringCase (name, length, "lt"))   return '<';
        if (equalsIgnoringCase (name, length, "gt"))   return '>';
        return 0;
    }

    const bool hex = name[1] == 'x' || name[1] == 'X';
    const auto digits = name + (hex ? 2 : 1);
    const auto numDigits = length - (hex ? 2 : 1);
    if (numDigits == 0 || numDigits > (hex ? 6u : 7u))
        return 0;

    juce::uint32 code = 0;
    for (size_t i = 0; i < numDigits; ++i)
    {
        const auto value = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) digits[i])
                               : (digits[i] >= '0' && digits[i] <= '9' ? digits[i] - '0' : -1);
        if (value < 0)
            return 0;
        code = code * (hex ? 16u : 10u) + (juce::uint32) value;
    }

    const bool valid = code != 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff) && (code < 0xfdd0 || code > 0xfdef);
    return valid ? (juce::juce_wchar) code : 0;
}

/** A long run of text that the framework's parser would copy a character at a time into a
    text element of its own, unchanged: no reference, no carriage return, not only whitespace.
    It is folded as an attribute value is (a text element holds its text as one). */
bool isFoldableText (const juce::uint8* run, size_t length)
{
    constexpr size_t minFoldedText = 1024;
    if (length < minFoldedText || std::memchr (run, '&', length) != nullptr || std::memchr (run, '\r', length) != nullptr)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (run[i] != ' ' && run[i] != '\t' && run[i] != '\n')
            return true;
    return false;
}

/** Decodes an attribute value's references into `out`; false for one left to the framework.
    No reference is shorter than the UTF-8 of its character, so `out` never outgrows `length`. */
bool decodeValue (const juce::uint8* value, size_t length, std::string& out)
{
    out.resize (length);
    auto* const start = out.data();
    auto* o = start;
    for (size_t i = 0; i < length;)
    {
        if (value[i] != '&')
        {
            *o++ = (char) value[i++];
            continue;
        }

        // The longest reference read here, "&#x10ffff;", is ten bytes.
        const auto searched = std::min<size_t> (length - i, 10);
        size_t semicolon = 1;
        while (semicolon < searched && value[i + semicolon] != ';')
            ++semicolon;
        if (semicolon >= searched)
            return false;
        const auto c = referencedCharacter (value + i + 1, semicolon - 1);
        if (c == 0)
            return false;
        juce::CharPointer_UTF8 writer (o);
        writer.write (c);
        o = writer.getAddress();
        i += semicolon + 1;
    }
    out.resize ((size_t) (o - start));
    return true;
}

/** Whether the `length` bytes at `bytes` hold the stand-in. */
bool containsStandIn (const juce::uint8* bytes, size_t length)
{
    for (auto* p = bytes; p != nullptr && (size_t) (p - bytes) < length;)
    {
        p = static_cast<const juce::uint8*> (std::memchr (p, standIn[0], length - (size_t) (p - bytes)));
        if (p == nullptr)
            return false;
        if (bytesStartWith (bytes, length, (size_t) (p - bytes), standIn))
            return true;
        ++p;
    }
    return false;
}

/** The text with every attribute value that holds a reference replaced by the stand-in and
    its index in `values`; false when the text holds what is left to the framework. */
bool foldReferences (const juce::uint8* bytes, size_t length, std::string& text, std::vector<juce::String>& values)
{
    text.reserve (length);
    std::string decoded;
    size_t p = 0;

    bool afterTag = false;
    while (p < length)
    {
        const auto* found = static_cast<const juce::uint8*> (std::memchr (bytes + p, '<', length - p));
        const auto a = found != nullptr ? (size_t) (found - bytes) : length;
        if (afterTag && found != nullptr && isFoldableText (bytes + p, a - p) && ! bytesStartWith (bytes, length, a, "<!"))
        {
            text.append (standIn, standInBytes);
            text += std::to_string (values.size());
            values.push_back (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + p), (int) (a - p)));
        }
        else
        {
            text.append (reinterpret_cast<const char*> (bytes + p), a - p);
        }
        afterTag = false;
        if (found == nullptr)
            break;

        const char* terminator = nullptr;
        if (bytesStartWith (bytes, length, a, "<!--"))            terminator = "-->";
        else if (bytesStartWith (bytes, length, a, "<![CDATA["))  terminator = "]]>";
        else if (bytesStartWith (bytes, length, a, "<?"))         terminator = "?>";

        if (terminator != nullptr)
        {
            const auto* end = static_cast<const juce::uint8*> (
                memmem (bytes + a + 2, length - a - 2, terminator, std::strlen (terminator)));
            const auto behind = end != nullptr ? (size_t) (end - bytes) + std::strlen (terminator) : length;
            text.append (reinterpret_cast<const char*> (bytes + a), behind - a);
            p = behind;
            continue;
        }

        int attributes = 0;
        size_t i = a;
        for (; i < length && bytes[i] != '>'; ++i)
        {
            const auto c = bytes[i];
            if (c != '"' && c != '\'')
            {
                text.push_back ((char) c);
                continue;
            }

            if (++attributes > maxFoldedAttributesPerTag)
                return false;
            const auto* close = static_cast<const juce::uint8*> (std::memchr (bytes + i + 1, c, length - i - 1));
            const auto end = close != nullptr ? (size_t) (close - bytes) : length;
            const auto* value = bytes + i + 1;
            const auto valueLength = end - i - 1;

            text.push_back ((char) c);
            if (std::memchr (value, '&', valueLength) != nullptr)
            {
                if (! decodeValue (value, valueLength, decoded))
                    return false;
                text.append (standIn, standInBytes);
                text += std::to_string (values.size());
                values.push_back (juce::String::fromUTF8 (decoded.data(), (int) decoded.size()));
            }
            else
            {
                text.append (reinterpret_cast<const char*> (value), valueLength);
            }
            if (close == nullptr)
                return true;
            text.push_back ((char) c);
            i = end;
        }
        if (i < length)
            text.push_back ('>');
        p = i + 1;
        afterTag = true;
    }
    return true;
}

/** Puts each folded value back in place of its stand-in; false when a stand-in is not the
    value its attribute name reads (a repeated name) or is unknown. */
bool unfold (juce::XmlElement& root, const std::vector<juce::String>& values)
{
    const auto marker = juce::String (juce::CharPointer_UTF8 (standIn));
    std::vector<juce::XmlElement*> pending { &root };
    while (! pending.empty())
    {
        auto* element = pending.back();
        pending.pop_back();

        for (int i = 0; i < element->getNumAttributes(); ++i)
        {
            const auto& value = element->getAttributeValue (i);
            if (! value.startsWith (marker))
                continue;

            const auto index = value.substring (1);
            if (! index.containsOnly ("0123456789") || index.isEmpty() || index.length() > 9)
                return false;
            const auto n = (size_t) index.getIntValue();
            const auto name = element->getAttributeName (i);
            if (n >= values.size() || element->getStringAttribute (name) != value)
                return false;
            element->setAttribute (name, values[n]);
        }

        for (auto* child : element->getChildIterator())
            pending.push_back (child);
    }
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlWithDecodedReferences (const juce::uint8* bytes, size_t length, bool& handled)
{
    handled = false;
    if (bytes == nullptr || length > (size_t) std::numeric_limits<int>::max()
        || containsStandIn (bytes, length))
        return {};

    std::string text;
    std::vector<juce::String> values;
    if (! foldReferences (bytes, length, text, values))
        return {};

    handled = true;
    auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    if (xml == nullptr || ! unfold (*xml, values))
        return {};
    return xml;
}
} // namespace tonvik::state
