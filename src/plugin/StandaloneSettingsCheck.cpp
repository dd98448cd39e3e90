#include "plugin/StandaloneSettingsCheck.h"

#include "state/RegularFile.h"
#include "state/XmlParserGuard.h"

namespace tonvik::plugin
{
namespace
{
// PROPERTIES, VALUE and the audio device setup stored as XML below it.
constexpr int maxSettingsDepth = 8;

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
