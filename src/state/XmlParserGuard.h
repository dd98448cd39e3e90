#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace tonvik::state
{
/** True when the framework's XML parser can be handed these bytes safely: well-formed UTF-8
    (its string iteration reads past the end of malformed text) and no processing instruction
    ("<?") after the start of the document (one inside an element followed by text makes the
    parser loop forever). Our own writers only put the XML declaration at the very start. */
bool isSafeForFrameworkXmlParser (const juce::uint8* bytes, size_t length);
} // namespace tonvik::state
