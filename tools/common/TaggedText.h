#pragma once

#include <juce_core/juce_core.h>

namespace tonvik::largestates
{
/** A framework tagged XML block holding `text` as it is (which need not parse). */
inline juce::MemoryBlock taggedText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace tonvik::largestates
