#pragma once

#include "ui/TextInputContent.h"

namespace ZlmDialog
{
/** Asks for the name under which to save a preset. */
class PresetNameContent : public TextInputContent
{
public:
    PresetNameContent (const juce::String& title, const juce::String& prompt, const juce::String& initialText);
    ~PresetNameContent() override;

    void resized() override;
};

/** Shows the preset-name dialog; onResult gets 1 (SAVE or Return) or 0 (CANCEL or
    Escape) with the field's text, once. Nothing is checked here. */
void showPresetNameDialog (juce::Component* parent, const juce::String& title, const juce::String& prompt,
                           const juce::String& initialText, std::function<void (int, const juce::String&)> onResult);
} // namespace ZlmDialog
