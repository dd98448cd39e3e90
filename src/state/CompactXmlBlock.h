#pragma once

#include <juce_core/juce_core.h>

namespace tonvik::state
{
/** Writes `xml` as the framework's tagged XML block ("VC2!", text length, text, zero byte), as
    `juce::AudioProcessor::copyXmlToBinary` does but in fewer bytes, which the framework's parser
    reads as the same tree: characters beyond ASCII stay UTF-8 rather than becoming references,
    and the quotation mark is the shorter "&#34;". */
void writeCompactXmlBlock (const juce::XmlElement& xml, juce::MemoryBlock& out);
} // namespace tonvik::state
