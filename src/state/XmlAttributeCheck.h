#pragma once

#include <juce_core/juce_core.h>

namespace tonvik::state
{
/** True when no element of `xml` has more than a handful of attributes, repeats an attribute name or uses the "base64:" prefix.
    Either would make the parsed element and the value tree built from it disagree: the element
    reads the first of two equal names, the tree writes the last one back, and a "base64:" name
    turns into a binary property of another name. */
bool hasDistinctPlainAttributes (const juce::XmlElement& xml);
} // namespace tonvik::state
