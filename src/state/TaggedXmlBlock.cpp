#include "state/TaggedXmlBlock.h"

#include "state/ParameterTreeChecks.h"
#include "state/XmlParserGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <limits>

namespace tonvik::state
{
namespace
{
constexpr size_t headerBytes = 8;
constexpr const char* magic = "VC2!";
constexpr const char* base64Alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

bool isBase64Character (juce::juce_wchar c)
{
    return c < 128 && c != 0 && std::strchr (base64Alphabet, (int) c) != nullptr;
}
bool hasAtMostTags (const juce::uint8* text, size_t length, size_t maxTags)
{
    size_t count = 0;
    for (const auto* end = text + length; text < end; ++text)
    {
        text = static_cast<const juce::uint8*> (std::memchr (text, '<', (size_t) (end - text)));
        if (text == nullptr)
            return true;
        if (++count > maxTags)
            return false;
    }
    return true;
}
} // namespace

bool isPlausibleTaggedXmlBlock (const void* data, size_t size, size_t maxBytes, size_t maxTags)
{
    if (data == nullptr || size < headerBytes + 1 || size > maxBytes)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (std::memcmp (bytes, magic, 4) != 0)
        return false;

    const auto textLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (textLength == 0 || textLength > size - headerBytes)
        return false;

    const auto* text = bytes + headerBytes;
    auto unbounded = std::numeric_limits<size_t>::max();
    return hasAtMostTags (text, textLength, maxTags) && isSafeForFrameworkXmlParser (text, textLength)
        && isPlausibleXml (text, textLength, 4, unbounded);
}

std::unique_ptr<juce::XmlElement> parseTaggedXmlBlock (const void* data, size_t size)
{
    if (data == nullptr || size < headerBytes + 1 || size > (size_t) std::numeric_limits<int>::max())
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (std::memcmp (bytes, magic, 4) != 0)
        return {};

    const auto textLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (textLength == 0 || textLength > size - headerBytes)
        return {};
    return parseGuardedXmlText (bytes + headerBytes, textLength);
}

bool decodeBase64Block (const juce::String& text, size_t minBytes, size_t maxBytes, juce::MemoryBlock& out)
{
    const auto dot = text.indexOfChar ('.');
    if (dot < 1 || dot > 8)
        return false;

    const auto countText = text.substring (0, dot);
    if (! countText.containsOnly ("0123456789"))
        return false;

    const auto count = (size_t) countText.getLargeIntValue();
    if (count < minBytes || count > maxBytes)
        return false;

    const auto expectedCharacters = (8 * count + 4) / 6;
    const auto characters = text.getCharPointer() + (dot + 1);
    size_t numCharacters = 0;
    for (auto p = characters; ! p.isEmpty(); ++p)
    {
        if (! isBase64Character (*p) || ++numCharacters > expectedCharacters)
            return false;
    }
    if (numCharacters != expectedCharacters)
        return false;

    juce::MemoryBlock decoded;
    if (! decoded.fromBase64Encoding (text) || decoded.getSize() != count)
        return false;

    out.swapWith (decoded);
    return true;
}

const juce::XmlElement* findChildWithExactTag (const juce::XmlElement& parent, const juce::String& tag)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName() == tag)
            return child;
    return nullptr;
}
} // namespace tonvik::state
