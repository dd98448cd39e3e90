#include "state/XmlParserGuard.h"

#include "state/Utf8Check.h"

#include <cstring>

namespace tonvik::state
{
namespace
{
bool hasLateProcessingInstruction (const juce::uint8* bytes, size_t length)
{
    size_t start = 0;
    while (start < length && juce::CharacterFunctions::isWhitespace ((char) bytes[start]))
        ++start;

    for (auto i = start + 1; i + 1 < length; ++i)
    {
        const auto* found = static_cast<const juce::uint8*> (std::memchr (bytes + i, '<', length - 1 - i));
        if (found == nullptr)
            return false;
        i = (size_t) (found - bytes);
        if (bytes[i + 1] == '?')
            return true;
    }
    return false;
}
} // namespace

bool isSafeForFrameworkXmlParser (const juce::uint8* bytes, size_t length)
{
    return isStrictUtf8 (bytes, length) && ! hasLateProcessingInstruction (bytes, length);
}
} // namespace tonvik::state
