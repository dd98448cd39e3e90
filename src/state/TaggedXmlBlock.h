#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Checks on the framework's tagged XML block ("VC2!", 32-bit little-endian text length, UTF-8 XML,
    zero byte) and on the base-64 text form of a memory block, made before anything is decoded
    or parsed, so that crafted data cannot make the reader allocate or nest without bound. */
namespace tonvik::state
{
/** Largest host state block accepted. */
inline constexpr size_t maxStateBlockBytes = 75497472;
/** Largest slot blob accepted inside a host state block. */
inline constexpr size_t maxSlotBlobBytes = 25165824;

/** Most markup ("<") a host state document may hold: it has a handful of elements. */
inline constexpr size_t maxStateDocumentTags = 256;
/** Most markup a slot tree or a preset may hold: about 30 entries and two cabs of at most 512
    IRs each, with room to spare. Far more would only make the parser build millions of elements. */
inline constexpr size_t maxSlotTreeTags = 16384;

/** True when the text holds at most `maxTags` "<": a bound on the elements a parser would build. */
bool hasAtMostTags (const juce::uint8* text, size_t length, size_t maxTags);

/** Size between 9 and `maxBytes`, the magic, a text length above 0 that fits the block, and
    text that holds at most `maxTags` "<", that the framework's parser can take safely and that
    passes the pre-parse scan. */
bool isPlausibleTaggedXmlBlock (const void* data, size_t size, size_t maxBytes, size_t maxTags);

/** Parses a block that passed `isPlausibleTaggedXmlBlock` (or one we wrote) in time linear in its
    size (see parseGuardedXmlText); null when the XML does not parse. */
std::unique_ptr<juce::XmlElement> parseTaggedXmlBlock (const void* data, size_t size);

/** Decodes the "<count>.<characters>" form of `juce::MemoryBlock::toBase64Encoding`, requiring
    a count of 1 to 8 digits between `minBytes` and `maxBytes` and exactly the matching number
    of characters from the encoding's alphabet. False leaves `out` untouched. */
bool decodeBase64Block (const juce::String& text, size_t minBytes, size_t maxBytes, juce::MemoryBlock& out);

/** The first direct child whose tag is exactly `tag` (no letter-case folding). */
const juce::XmlElement* findChildWithExactTag (const juce::XmlElement& parent, const juce::String& tag);
} // namespace tonvik::state
