#pragma once

#include "plugin/TonvikAudioProcessor.h"
#include "state/PresetManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace tonvik::test
{
/** A preset manager on its own empty preset root (inside the test's HOME). */
class PresetRoot
{
public:
    PresetRoot()
    {
        static int counter = 0;
        manager = std::make_unique<PresetManager> (processor.apvts, "tonvikPresetUi" + juce::String (++counter));
        root = manager->getPresetRoot();
        clear();
    }

    /** Empties the root but keeps its "Factory" and "User" folders. */
    void clear()
    {
        root.deleteRecursively();
        root.getChildFile ("Factory").createDirectory();
        root.getChildFile ("User").createDirectory();
    }

    /** Writes a small file at a path relative to the root. */
    juce::File touch (const juce::String& relative, const juce::String& text = "<tonvikParams/>")
    {
        auto file = root.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    TonvikAudioProcessor processor;
    std::unique_ptr<PresetManager> manager;
    juce::File root;
};
} // namespace tonvik::test
