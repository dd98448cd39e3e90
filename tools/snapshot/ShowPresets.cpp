// Show items of the preset browser and the A/B state menu.
#include "ShowItems.h"

#include "editor/TonvikAudioProcessorEditor.h"

namespace
{
using tonvik::snapshot::ShowContext;
using tonvik::snapshot::ShowItem;

TonvikAudioProcessorEditor* mainEditor (ShowContext& context)
{
    return dynamic_cast<TonvikAudioProcessorEditor*> (&context.editor);
}

// Turns an action on the editor into a show function that first checks that there is a main
// editor. The action is captured by copy, because the registered function is called long after
// this one has returned.
tonvik::snapshot::ShowFunction withEditor (std::function<void (TonvikAudioProcessorEditor&)> show)
{
    return [show] (ShowContext& context)
    {
        auto* editor = mainEditor (context);
        // Both returns spell out juce::String, since a lambda without a declared return type needs
        // the same type from each.
        if (editor == nullptr)
            return juce::String ("needs the main editor");
        show (*editor);
        return juce::String();
    };
}

const ShowItem presetMenu { "preset-menu", "the preset menu under the preset name",
                            withEditor ([] (TonvikAudioProcessorEditor& e) { e.togglePresetCallout(); }) };

// The slot index and the button belong together: 0 goes with slot A's button and 1 with slot B's.
const ShowItem stateMenuA { "state-menu-a", "the A/B state menu of slot A",
                            withEditor ([] (TonvikAudioProcessorEditor& e) { e.showStateContextMenuForSlot (0, e.slotAButton); }) };

const ShowItem stateMenuB { "state-menu-b", "the A/B state menu of slot B",
                            withEditor ([] (TonvikAudioProcessorEditor& e) { e.showStateContextMenuForSlot (1, e.slotBButton); }) };

const ShowItem saveDialog { "save-dialog", "the name dialog of Save Preset",
                            withEditor ([] (TonvikAudioProcessorEditor& e) { e.doSavePreset(); }) };

// The question only; the active slot is given a user preset's name without writing any file.
const ShowItem deleteDialog { "delete-dialog", "the question before a user preset is deleted",
                              withEditor ([] (TonvikAudioProcessorEditor& e)
                              {
                                  // Index 0 is slot A, so with slot B active isStateA is false and
                                  // entry 1 is set. This has to come before the next two calls,
                                  // which work on the current preset.
                                  e.slotPresetPath[e.processorRef.isStateA.load() ? 0 : 1] = "User/Clean Tone";
                                  e.refreshPresetLabel();
                                  e.confirmAndDeleteCurrent();
                              }) };
} // namespace
