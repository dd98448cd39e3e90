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
    level). Null when refused or not parsed. */
std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::uint8* bytes, size_t length, int maxElementDepth);

/** As above, the work of expanding entity references taken from a budget shared with other
    documents (see isPlausibleXml). */
std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::uint8* bytes, size_t length, int maxElementDepth,
                                                   size_t& entityWorkLeft);
} // namespace tonvik::state
