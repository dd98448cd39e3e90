#include "plugin/StandaloneSettingsCheck.h"

#include "state/ParameterTreeChecks.h"
#include "state/RegularFile.h"
#include "state/XmlParserGuard.h"

namespace tonvik::plugin
{
namespace
{
// PROPERTIES, VALUE and the audio device setup stored as XML below it.
constexpr int maxSettingsDepth = 8;

/** The text the framework's settings reader keeps for a value: its first child written out
    again (every non-ASCII character of an attribute then a reference), else its "val". */
juce::String frameworkValueText (const juce::XmlElement& value)
{
    if (const auto* child = value.getFirstChildElement())
        return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return value.getStringAttribute ("val");
}

/** The framework's parser skips whitespace, then reads XML only from a '<': comments, an XML
    declaration, a DOCTYPE or an element. Such text must pass the guard as the file did. */
bool isSafeValueText (const juce::String& text, size_t& entityWorkLeft)
{
    if (! text.trimStart().startsWithChar ('<'))
        return true;

    const auto utf8 = text.toUTF8();
    return state::parseGuardedXml (reinterpret_cast<const juce::uint8*> (utf8.getAddress()), utf8.sizeInBytes() - 1,
                                   maxSettingsDepth, entityWorkLeft) != nullptr;
}

/** The free name beside a settings file for keeping it as it was: "Tonvik.settings.bad", ... */
juce::File asideName (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".bad").getNonexistentSibling (true);
}
} // namespace

bool canReadStandaloneSettings (const juce::File& file)
{
    if (! file.exists())
        return true;

    juce::MemoryBlock bytes;
    if (! state::readRegularFileBytes (file, maxStandaloneSettingsBytes, bytes))
        return false;

    // One bound on the entity references for the file and the values parsed again from it.
    auto entityWorkLeft = state::maxEntityExpansionWork;
    const auto document = state::parseGuardedXml (static_cast<const juce::uint8*> (bytes.getData()), bytes.getSize(),
                                                  maxSettingsDepth, entityWorkLeft);
    if (document == nullptr)
        return false;

    for (const auto* value : document->getChildIterator())
        if (! isSafeValueText (frameworkValueText (*value), entityWorkLeft))
            return false;
    return true;
}

juce::File setAsideRefusedSettings (const juce::File& file)
{
    const auto aside = asideName (file);
    return file.moveFileTo (aside) ? aside : juce::File();
}

juce::String refusedSettingsNotice (const juce::File& file, const juce::File& aside)
{
    juce::String text;
    text << "The settings file \"" << file.getFullPathName() << "\" could not be read, so the app started with "
         << "its default settings.\n\n";
    if (aside != juce::File())
        text << "The file was kept as \"" << aside.getFullPathName() << "\"; the settings of this session are saved "
             << "in a new file.";
    else
        text << "The file could not be moved aside and was left as it is; the settings of this session will not be "
             << "saved.";
    return text;
}

juce::File keepCopyOfSettings (const juce::File& file)
{
    const auto copy = asideName (file);
    return file.copyFileTo (copy) ? copy : juce::File();
}

juce::String refusedPluginStateNotice (const juce::File& file, const juce::File& copy, bool canSave)
{
    juce::String text;
    text << "The sound settings saved in \"" << file.getFullPathName() << "\" could not be read, so the app started "
         << "with its default sound; the other settings were read.\n\n";
    if (copy != juce::File())
        text << "A copy of the file was kept as \"" << copy.getFullPathName() << "\".";
    else if (canSave)
        text << "A copy of the file could not be kept; the settings of this session will replace it.";
    else
        text << "A copy of the file could not be kept; the file is left as it is.";
    return text;
}
} // namespace tonvik::plugin
