/*
 * Supplies what the manual and website buttons open. The embedded manual is written to the user's
 * application data folder, and websiteTarget falls back to that file when the configured address
 * is unusable.
 */
#include "editor/ManualLinks.h"

#include "resources/EmbeddedResources.h"
#include "state/SafeFileWrite.h"

#ifndef TONVIK_WEBSITE_URL
 #define TONVIK_WEBSITE_URL ""
#endif

namespace tonvik::editor
{
juce::File manualFileLocation()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Zelmora")
        .getChildFile ("Tonvik Manual.html");
}

bool writeManual (const juce::File& target)
{
    int size = 0;
    const auto* data = findEmbeddedResource ("TonvikManual_html", size);
    if (data == nullptr || size <= 0)
        return false;

    // The size is compared first, so the file is read only when it could match. A changed file of
    // equal length is still rewritten.
    if (target.existsAsFile() && target.getSize() == size)
    {
        juce::MemoryBlock existing;
        if (target.loadFileAsData (existing) && existing.matches (data, (size_t) size))
            return true;
    }

    return target.getParentDirectory().createDirectory().wasOk()
           && tonvik::state::writeFileSafely (target, data, (size_t) size);
}

juce::String builtInWebsiteAddress()
{
    return juce::String (TONVIK_WEBSITE_URL).trim();
}

juce::URL websiteTarget (const juce::String& configuredAddress, const juce::File& manual)
{
    const auto address = configuredAddress.trim();
    const auto scheme = address.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    // Without "://" this is empty, so a bare "https" is refused although its scheme matches.
    const auto hasHost = address.fromFirstOccurrenceOf ("://", false, false).isNotEmpty();
    if ((scheme == "https" || scheme == "http") && hasHost && ! address.containsAnyOf (" \t\r\n\"'<>\\"))
        return juce::URL (address);
    return juce::URL (manual);
}
} // namespace tonvik::editor
