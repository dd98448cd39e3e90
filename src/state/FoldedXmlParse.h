#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace tonvik::state
{
/** Parses XML text that passed the guard's checks with the framework's parser in time linear
    in its length. That parser copies an attribute value's text so far for every entity
    reference in it, so the references in attribute values are decoded here first, each such
    value handed to the parser as a short stand-in and put back into the parsed element; long
    runs of text, which it reads a character at a time, likewise.
    `handled` is false, and nothing parsed, when the text holds what this decoding leaves to
    the framework (a reference other than the five named ones and numeric character
    references of valid characters, a tag of very many attributes, the stand-in's character);
    the caller then bounds the framework's work itself. Null when the parser fails or an
    element repeats an attribute name whose value held a reference. */
std::unique_ptr<juce::XmlElement> parseXmlWithDecodedReferences (const juce::uint8* bytes, size_t length, bool& handled);
} // namespace tonvik::state
