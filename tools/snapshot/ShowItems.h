#pragma once

// What `tonvik_snapshot --show NAME` can open. Each subsystem registers its own
// items in its own source file in this folder:
//
//   static const tonvik::snapshot::ShowItem confirmItem { "confirm", "a yes/no question",
//       [] (tonvik::snapshot::ShowContext& context) { ...; return juce::String(); } };
//
// An item returns an empty string when it opened what it shows, else an error.
#include "plugin/TonvikAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tonvik::snapshot
{
struct ShowContext
{
    TonvikAudioProcessor& processor;
    /** The whole window the plug-in shows (the top-level editor component). */
    juce::Component& window;
    /** The editor that keeps the modal stack: the parent for dialogs. */
    juce::Component& editor;
};

using ShowFunction = std::function<juce::String (ShowContext&)>;

/** Registers itself under its name when constructed (as a static object). */
struct ShowItem
{
    ShowItem (const char* name, const char* description, ShowFunction show);
};

/** The function registered under a name, or null. */
const ShowFunction* findShowItem (const juce::String& name);

/** "name: description" for every registered item, sorted by name. */
juce::StringArray describeShowItems();
} // namespace tonvik::snapshot
