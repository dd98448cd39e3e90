/*
 * Finds per-user settings files and reads or writes one named value at a time in the framework's
 * XML properties format. Nothing is cached: a read parses the whole file, and a write parses it
 * again, changes one element and replaces the file. Both share the same size, depth and root tag
 * checks.
 */
#include "ui/SettingsLocation.h"

#include "state/RegularFile.h"
#include "state/SafeFileWrite.h"
#include "state/XmlParserGuard.h"

namespace zelmora::ui
{
namespace
{
const juce::String settingsRootTag ("PROPERTIES");
const juce::String settingsValueTag ("VALUE");

// PROPERTIES, VALUE and a value stored as XML a few levels deep.
constexpr int maxSettingsDepth = 8;

// Null stands for every failure alike. The reader then returns its fallback, while the writer
// starts an empty document.
std::unique_ptr<juce::XmlElement> readSettingsDocument (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! tonvik::state::readRegularFileBytes (file, maxSettingsFileBytes, bytes))
        return {};

    auto xml = tonvik::state::parseGuardedXml (static_cast<const juce::uint8*> (bytes.getData()), bytes.getSize(),
                                               maxSettingsDepth);
    if (xml == nullptr || xml->getTagName() != settingsRootTag)
        return {};
    return xml;
}

// The first match wins if a name occurs twice, for reading and writing alike.
juce::XmlElement* findSettingElement (juce::XmlElement& document, const juce::String& key)
{
    for (auto* e : document.getChildWithTagNameIterator (settingsValueTag))
        if (e->getStringAttribute ("name") == key)
            return e;
    return nullptr;
}

// A value that is itself XML is held as a child element and takes precedence over the `val`
// attribute; it is returned as one line without a header.
juce::String storedValueOf (const juce::XmlElement& e)
{
    if (auto* child = e.getFirstChildElement())
        return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return e.getStringAttribute ("val");
}
} // namespace

juce::PropertiesFile::Options makeZelmoraOptions (const juce::String& name, const juce::String& suffix)
{
    juce::PropertiesFile::Options options;
    options.applicationName = name;
    options.filenameSuffix = suffix;
    options.folderName = "Zelmora";
    options.osxLibrarySubFolder = "Application Support";
    return options;
}

juce::File getZelmoraSettingsFile (const juce::PropertiesFile::Options& options)
{
   #if JUCE_MAC || JUCE_IOS
    return options.getDefaultFile();
   #else
    // "pref" and ".pref" both end as ".pref"; a blank suffix adds no dot.
    auto suffix = options.filenameSuffix.trim();
    if (suffix.isNotEmpty() && ! suffix.startsWithChar ('.'))
        suffix = "." + suffix;
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (options.folderName)
        .getChildFile (options.applicationName + suffix);
   #endif
}

juce::String readSettingValue (const juce::File& file, const juce::String& key, const juce::String& fallback)
{
    if (auto document = readSettingsDocument (file))
        if (auto* e = findSettingElement (*document, key))
            return storedValueOf (*e);
    return fallback;
}

bool writeSettingValue (const juce::File& file, const juce::String& key, const juce::String& value)
{
    auto document = readSettingsDocument (file);
    if (document == nullptr)
        document = std::make_unique<juce::XmlElement> (settingsRootTag);

    auto* e = findSettingElement (*document, key);
    // An equal value counts as success without touching the file.
    if (e != nullptr && storedValueOf (*e) == value)
        return true;

    if (e == nullptr)
    {
        e = document->createNewChildElement (settingsValueTag);
        e->setAttribute ("name", key);
    }
    // An old child element would hide the new attribute from `storedValueOf`, so it is removed
    // first.
    e->deleteAllChildElements();
    e->setAttribute ("val", value);

    // The text is kept in a local so its UTF-8 pointer stays valid during the write. The byte
    // count excludes the terminating zero.
    const auto text = document->toString();
    return tonvik::state::writeFileSafely (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace zelmora::ui
