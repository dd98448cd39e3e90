/*
 * Gives the general text-input content a font, button caption and layout for naming a preset, and
 * shows it. showPresetNameDialog hands the factory three steps: create the content, wire it to the
 * close function, and read the field when the result arrives. The texts are captured by value, so
 * the steps do not depend on the caller's strings.
 */
#include "ui/PresetNameDialog.h"

#include "ui/ConfirmDialog.h"
#include "ui/EmbeddedFonts.h"

namespace ZlmDialog
{
PresetNameContent::PresetNameContent (const juce::String& title, const juce::String& prompt, const juce::String& initialText)
    : TextInputContent (title, prompt, initialText)
{
    setSize (640, 224);
    promptLabel.setFont (makeMontserratFont (15.0f));
    promptLabel.resized();
    promptLabel.repaint();
    resized(); // lay out again with the prompt's own font
    if (confirmButton.getButtonText() != "SAVE")
        confirmButton.setButtonText ("SAVE");
}

PresetNameContent::~PresetNameContent() = default;

void PresetNameContent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int header = juce::jmin (h, 48);
    const int inner = juce::jmax (w - 24, 0);
    layOutDialogHeader (brandLabel, titleLabel, w, header);

    const int t = promptLabel.getTextHeightForWidth (w - 24);
    const int block = t < 24 ? 36 : juce::jmin (t, 36) + 12;
    const int promptHeight = t < 24 ? 24 : juce::jmin (t, 36);
    // The 94 is what follows the prompt block: 8 of space, the field's 32 and the bottom 54 with
    // the buttons. At height 224 with a prompt under 24 high, (224 - 84 - 94) / 2 leaves 23 above
    // the block and 23 between field and buttons.
    const int gap = juce::jmax ((h - (header + block) - 94) / 2, 0);

    promptLabel.setBounds (12, header + gap + 6, inner, promptHeight);
    textField.setBounds (24, header + gap + block + 8, juce::jmax (w - 48, 0), 32);

    const int x = (w - 276) / 2;
    confirmButton.setBounds (x, h - 54, 128, 32);
    cancelButton.setBounds (x + 148, h - 54, 128, 32);
}

void showPresetNameDialog (juce::Component* parent, const juce::String& title, const juce::String& prompt,
                           const juce::String& initialText, std::function<void (int, const juce::String&)> onResult)
{
    Factory::showOwnedContent<PresetNameContent> (
        parent,
        [title, prompt, initialText] { return std::make_unique<PresetNameContent> (title, prompt, initialText); },
        [] (PresetNameContent* content, juce::Component* host, std::function<void (int)> close) {
            if (content == nullptr || host == nullptr)
                return;
            connectDialogButtons (*content, content->confirmButton, content->cancelButton, *host, close);
            content->textField.grabKeyboardFocus();
            content->textField.selectAll();
            content->onSubmit = [close] { close (1); };
        },
        [onResult] (PresetNameContent* content, int result) {
            // A cancelled dialog passes its text on too, so the caller has to look at the result
            // first.
            if (onResult)
                onResult (result, content != nullptr ? content->textField.getText() : juce::String());
        });
}
} // namespace ZlmDialog
