#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace tonvik::state
{
/** True when the framework's XML parser can be handed these bytes safely: well-formed UTF-8
    (its string iteration reads past the end of malformed text) and no processing instruction
    ("<?") after the start of the document (one inside an element followed by text makes the
    parser loop forever). Our own writers only put the XML declaration at the very start. */
bool isSafeForFrameworkXmlParser (const juce::uint8* bytes, size_t length);

/** Parses XML that came from outside (a file, a user's edit) only after it passed every check:
    a leading UTF-8 byte-order mark is skipped, then the bytes must be safe for the framework's
    parser and plausible XML nested at most `maxElementDepth` deep (the parser recurses once per
    level). Parsed in time linear in the length (see parseGuardedXmlText). Null when refused or
    not parsed. */
std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::uint8* bytes, size_t length, int maxElementDepth);

/** Parses text that passed the checks above, whatever entity work it holds: the references in
    attribute values decoded before the framework's parser sees them, or, where that decoding
    leaves them to the framework, refused when their work exceeds maxEntityExpansionWork. */
std::unique_ptr<juce::XmlElement> parseGuardedXmlText (const juce::uint8* bytes, size_t length);

/** Checks and parses as the framework's own readers will parse the same text (the Standalone
    app's settings reader): the work of expanding entity references bounded, taken from a
    budget shared with other documents (see isPlausibleXml). */
std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::uint8* bytes, size_t length, int maxElementDepth,
                                                   size_t& entityWorkLeft);
} // namespace tonvik::state
