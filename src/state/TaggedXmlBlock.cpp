/*
 * Screens tagged XML blocks by size, magic, stored length, tag count and plausibility ahead of a
 * parse, and decodes counted base-64 text into bytes. Each check relies on the one before it: the
 * length field is read once the size covers the header, and the text is scanned once its length
 * fits the block. The parse step repeats the header checks but not the scans, so a block from
 * outside has to go through the plausibility check first.
 */
#include "state/TaggedXmlBlock.h"

#include "state/ParameterTreeChecks.h"
#include "state/XmlParserGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstring>
#include <limits>

namespace tonvik::state
{
namespace
{
constexpr size_t headerBytes = 8;
constexpr const char* magic = "VC2!";
constexpr const char* base64Alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

/** Decodes the characters of the framework's base-64 form (six bits each, the first in the
    lowest bits) into `count` bytes, in one pass; false at any character outside its alphabet. */
bool decodeBase64Characters (const juce::uint8* characters, size_t numCharacters, size_t count, juce::MemoryBlock& out)
{
    // Reverse lookup table: 0xff marks a byte outside the alphabet, which no real value (0 to 63)
    // can equal. Every byte has an entry, so the lookup needs no range test.
    std::array<juce::uint8, 256> values;
    values.fill (0xff);
    for (juce::uint8 i = 0; i < 64; ++i)
        values[(size_t) (juce::uint8) base64Alphabet[i]] = i;

    out.setSize (count, false);
    auto* bytes = static_cast<juce::uint8*> (out.getData());
    juce::uint32 bits = 0;
    int numBits = 0;
    size_t written = 0;
    for (size_t i = 0; i < numCharacters; ++i)
    {
        const auto value = values[characters[i]];
        if (value == 0xff)
            return false;
        // Each character adds six bits above those still waiting, and full bytes leave from the
        // bottom. For "A." and a count of 1, the values 1 and 0 give one byte, 0x01, and the four
        // bits left over are dropped.
        bits |= (juce::uint32) value << numBits;
        numBits += 6;
        if (numBits >= 8)
        {
            if (written < count)
                bytes[written++] = (juce::uint8) (bits & 0xff);
            bits >>= 8;
            numBits -= 8;
        }
    }
    if (numBits > 0 && written < count)
        bytes[written++] = (juce::uint8) (bits & 0xff);
    return written == count;
}
} // namespace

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

bool isPlausibleTaggedXmlBlock (const void* data, size_t size, size_t maxBytes, size_t maxTags)
{
    if (data == nullptr || size < headerBytes + 1 || size > maxBytes)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (std::memcmp (bytes, magic, 4) != 0)
        return false;

    const auto textLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    // The size is at least 9 here, so the subtraction cannot wrap. Bytes after the text are
    // accepted.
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
    // A missing dot gives -1 and an empty count gives 0, so both fail here; at most 8 digits also
    // keep the number far from overflow.
    if (dot < 1 || dot > 8)
        return false;

    const auto countText = text.substring (0, dot);
    if (! countText.containsOnly ("0123456789"))
        return false;

    const auto count = (size_t) countText.getLargeIntValue();
    if (count < minBytes || count > maxBytes)
        return false;

    // Six bits per character, rounded up: 1 byte needs 12 / 6 = 2 characters, 3 bytes need 28 / 6
    // = 4. The digits check has shown the text before the dot to be ASCII, so its character index
    // is also a byte offset.
    const auto expectedCharacters = (8 * count + 4) / 6;
    const auto* characters = text.toRawUTF8() + dot + 1;
    if (std::strlen (text.toRawUTF8()) - (size_t) dot - 1 != expectedCharacters)
        return false;

    juce::MemoryBlock decoded;
    if (! decodeBase64Characters (reinterpret_cast<const juce::uint8*> (characters), expectedCharacters, count, decoded))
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
