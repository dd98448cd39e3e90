#pragma once

#include "editor/EditorTestSupport.h"
#include "presetui/PresetSaving.h"

namespace tonvik::test
{
/** An editor on a processor whose user preset folder starts empty; the clocks are the test's. */
class EditorPresetFixture : public EditorFixture
{
protected:
    EditorPresetFixture()
    {
        processor->millisecondClock = [this] { return now; };
        userFolder().deleteRecursively();
        userFolder().createDirectory();
    }

    ~EditorPresetFixture() override { userFolder().deleteRecursively(); }

    juce::File userFolder() const { return userPresets; }

    TonvikAudioProcessorEditor& openEditor()
    {
        auto& e = open();
        e.millisecondClock = [this] { return now; };
        return e;
    }

    /** Writes the user preset `name` holding "push" at `push` (plain); the live value is restored. */
    void writePreset (const juce::String& name, float push)
    {
        const auto before = parameter ("push").getValue();
        setPlain ("push", push);
        ASSERT_EQ (tonvik::presetui::writeUserPreset (*processor->presetManager, name), tonvik::presetui::SaveResult::saved);
        parameter ("push").setValueNotifyingHost (before);
    }

    /** Lets the editor's ignore windows pass and runs the timers' work. */
    void later()
    {
        now += 1000;
        settle();
    }

    float plainDefault (const juce::String& id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getDefaultValue());
    }

    juce::String shownName() const { return editor->presetNameButton.getButtonText(); }
    int activeSlot() const { return processor->isStateA.load() ? 0 : 1; }
    juce::String activeName() const { return editor->slotPresetPath[(size_t) activeSlot()]; }

    juce::uint32 now = 7'000'000;
    const juce::File userPresets { processor->presetManager->getPresetRoot().getChildFile ("User") };
};
} // namespace tonvik::test
