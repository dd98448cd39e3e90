/*
 * Stands between raw bytes and the framework's XML parser. A byte-order mark is skipped first,
 * then come the UTF-8 and processing-instruction checks, then the plausibility scan, and a failure
 * at one of them yields null. The overload without a budget then tries the parse that decodes
 * references itself and falls back to the framework with bounded entity work; the overload with a
 * budget uses the caller's and goes straight to the framework.
 */
#include "state/XmlParserGuard.h"

#include "state/FoldedXmlParse.h"
#include "state/ParameterTreeChecks.h"
#include "state/Utf8Check.h"

#include <cstring>
#include <limits>

namespace tonvik::state
{
namespace
{
bool hasLateProcessingInstruction (const juce::uint8* bytes, size_t length)
{
    size_t start = 0;
    while (start < length && juce::CharacterFunctions::isWhitespace ((char) bytes[start]))
        ++start;

    // Starting one past the first non-blank byte lets a leading "<?xml" through: with two spaces
    // in front, the search begins at index 3.
    for (auto i = start + 1; i + 1 < length; ++i)
    {
        // The last byte is left out of the search, so a hit has a byte after it to read.
        const auto* found = static_cast<const juce::uint8*> (std::memchr (bytes + i, '<', length - 1 - i));
        if (found == nullptr)
            return false;
        i = (size_t) (found - bytes);
        if (bytes[i + 1] == '?')
            return true;
    }
    return false;
}
} // namespace

bool isSafeForFrameworkXmlParser (const juce::uint8* bytes, size_t length)
{
    return isStrictUtf8 (bytes, length) && ! hasLateProcessingInstruction (bytes, length);
}

namespace
{
bool skipByteOrderMark (const juce::uint8*& bytes, size_t& length)
{
    if (bytes == nullptr)
        return false;

    if (length >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        length -= 3;
    }
    // The framework takes the length as an int, so a larger one is refused before the cast.
    return length > 0 && length <= (size_t) std::numeric_limits<int>::max();
}

std::unique_ptr<juce::XmlElement> parseWithFramework (const juce::uint8* bytes, size_t length)
{
    return juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) length));
}
} // namespace

std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::uint8* bytes, size_t length, int maxElementDepth)
{
    auto unbounded = std::numeric_limits<size_t>::max();
    // The mark must be skipped first, since that moves the pointer and length the later tests
    // read.
    if (! skipByteOrderMark (bytes, length) || ! isSafeForFrameworkXmlParser (bytes, length)
        || ! isPlausibleXml (bytes, length, maxElementDepth, unbounded))
        return {};

    return parseGuardedXmlText (bytes, length);
}

std::unique_ptr<juce::XmlElement> parseGuardedXmlText (const juce::uint8* bytes, size_t length)
{
    bool handled = false;
    auto xml = parseXmlWithDecodedReferences (bytes, length, handled);
    if (handled)
        return xml;

    // The framework expands the references itself: bound its work.
    auto entityWorkLeft = maxEntityExpansionWork;
    if (! isPlausibleXml (bytes, length, std::numeric_limits<int>::max(), entityWorkLeft))
        return {};
    return parseWithFramework (bytes, length);
}

std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::uint8* bytes, size_t length, int maxElementDepth,
                                                   size_t& entityWorkLeft)
{
    if (! skipByteOrderMark (bytes, length) || ! isSafeForFrameworkXmlParser (bytes, length)
        || ! isPlausibleXml (bytes, length, maxElementDepth, entityWorkLeft))
        return {};

    return parseWithFramework (bytes, length);
}
} // namespace tonvik::state
