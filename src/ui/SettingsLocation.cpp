#include "ui/SettingsLocation.h"

namespace zelmora::ui
{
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
    auto suffix = options.filenameSuffix.trim();
    if (suffix.isNotEmpty() && ! suffix.startsWithChar ('.'))
        suffix = "." + suffix;
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (options.folderName)
        .getChildFile (options.applicationName + suffix);
   #endif
}
} // namespace zelmora::ui
