// Show items of the main editor: its side panels and a queued user-IR notice.
#include "ShowItems.h"

#include "editor/TonvikAudioProcessorEditor.h"

namespace
{
using tonvik::snapshot::ShowContext;

TonvikAudioProcessorEditor* mainEditor (ShowContext& context)
{
    return dynamic_cast<TonvikAudioProcessorEditor*> (&context.editor);
}

const tonvik::snapshot::ShowItem settingsItem {
    "settings", "the settings side panel (limiter, channel mode, knobs)", [] (ShowContext& context) -> juce::String
    {
        auto* editor = mainEditor (context);
        if (editor == nullptr)
            return "the main editor is not open";
        editor->settingsToggleButton.setToggleState (true, juce::dontSendNotification);
        editor->setSettingsPanelOpen (true);
        return {};
    }
};

const tonvik::snapshot::ShowItem logoPanelItem {
    "logo-panel", "the logo side panel (manual, website, shortcuts)", [] (ShowContext& context) -> juce::String
    {
        auto* editor = mainEditor (context);
        if (editor == nullptr)
            return "the main editor is not open";
        if (! editor->logoPanel.isVisible())
            editor->toggleLogoPanel();
        return {};
    }
};

const tonvik::snapshot::ShowItem noticeItem {
    "notice", "a queued user-IR notice, shown as the editor shows it", [] (ShowContext& context) -> juce::String
    {
        if (mainEditor (context) == nullptr)
            return "the main editor is not open";
        auto& processor = context.processor;
        {
            const juce::ScopedLock libraryScope (processor.userCabs.lock);
            processor.userCabs.messages.add ("CAB 2: 1 of 3 files skipped:\n\"Room Mic.wav\": longer than 3 seconds");
        }
        processor.nonParameterStateChanged.store (true);
        processor.handleAsyncUpdate();
        return {};
    }
};
} // namespace
