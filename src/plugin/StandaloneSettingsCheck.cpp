#include "plugin/StandaloneSettingsCheck.h"

#include "state/RegularFile.h"
#include "state/XmlParserGuard.h"

#include <algorithm>

namespace tonvik::plugin
{
namespace
{
// PROPERTIES, VALUE and the audio device setup stored as XML below it.
constexpr int maxSettingsDepth = 8;

// The framework's parser copies an attribute's text so far for every entity reference in
// it, so their number times the file's size bounds the time it takes. The app writes one
// for each quote, ampersand or angle bracket in a device name or file path.
constexpr size_t maxEntityReferences = 64;

bool isGuardedXml (const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    return state::parseGuardedXml (reinterpret_cast<const juce::uint8*> (utf8.getAddress()), utf8.sizeInBytes() - 1,
                                   maxSettingsDepth) != nullptr;
}
} // namespace

bool canReadStandaloneSettings (const juce::File& file)
{
    if (! file.exists())
        return true;

    juce::MemoryBlock bytes;
    if (! state::readRegularFileBytes (file, maxStandaloneSettingsBytes, bytes))
        return false;

    const auto* begin = static_cast<const char*> (bytes.getData());
    if ((size_t) std::count (begin, begin + bytes.getSize(), '&') > maxEntityReferences)
        return false;

    const auto document = state::parseGuardedXml (static_cast<const juce::uint8*> (bytes.getData()), bytes.getSize(),
                                                  maxSettingsDepth);
    if (document == nullptr)
        return false;

    for (auto* value : document->getChildIterator())
    {
        const auto text = value->getStringAttribute ("val");
        if (text.trimStart().startsWithChar ('<') && ! isGuardedXml (text))
            return false;
    }
    return true;
}
} // namespace tonvik::plugin
