#pragma once

#include <juce_core/juce_core.h>

/** The targets of the MANUAL and WEBSITE buttons. */
namespace tonvik::editor
{
/** Where the user manual is written for the browser to open. */
juce::File manualFileLocation();

/** Writes the embedded user manual to `target` unless it already holds it. True when the
    file then holds the manual. */
bool writeManual (const juce::File& target);

/** The website address set at build time, or empty. */
juce::String builtInWebsiteAddress();

/** The WEBSITE target: the configured address when it is an http or https address,
    else the manual file. */
juce::URL websiteTarget (const juce::String& configuredAddress, const juce::File& manual);
} // namespace tonvik::editor
