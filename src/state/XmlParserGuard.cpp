#include "state/XmlParserGuard.h"

#include "state/ParameterTreeChecks.h"
#include "state/Utf8Check.h"

#include <cstring>
#include <limits>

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

std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::uint8* bytes, size_t length, int maxElementDepth)
{
    auto entityWorkLeft = maxEntityExpansionWork;
    return parseGuardedXml (bytes, length, maxElementDepth, entityWorkLeft);
}

std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::uint8* bytes, size_t length, int maxElementDepth,
                                                   size_t& entityWorkLeft)
{
    if (bytes == nullptr)
        return {};

    if (length >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        length -= 3;
    }

    if (length == 0 || length > (size_t) std::numeric_limits<int>::max()
        || ! isSafeForFrameworkXmlParser (bytes, length)
        || ! isPlausibleXml (bytes, length, maxElementDepth, entityWorkLeft))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) length));
}
} // namespace tonvik::state
