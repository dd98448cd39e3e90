/*
 * Builds the common part of a one-line text prompt: header, message, styled field and two buttons,
 * made visible but given no bounds. Return in the field passes from the editor's override through
 * onReturn to onSubmit, which is looked up at that moment and so may be assigned after
 * construction.
 */
#include "ui/TextInputContent.h"

#include "ui/ConfirmDialog.h"
#include "ui/EmbeddedFonts.h"
#include "ui/FallbackTypeface.h"

namespace ZlmDialog
{
void ZlmDialogTextEditor::returnPressed()
{
    // A set callback replaces the base handling, so the editor's own return listeners are not
    // told.
    if (onReturn)
        onReturn();
    else
        juce::TextEditor::returnPressed();
}

TextInputContent::TextInputContent (const juce::String& title, const juce::String& prompt, const juce::String& initialText)
    : confirmButton ({}, makeMontserratFont (16.0f)),
      cancelButton ("CANCEL", makeMontserratFont (16.0f))
{
    setUpDialogHeader (*this, brandLabel, titleLabel, title);

    setUpDialogMessage (*this, promptLabel, prompt);

    addAndMakeVisible (textField);
    textField.setMultiLine (false, false);
    textField.setReturnKeyStartsNewLine (false);
    // A JUCE editor applies its font to text added later, so this has to come before setText.
    textField.setFont (zelmora::ui::withFallbackFaces (makeMontserratFont (16.0f)));
    textField.setText (initialText, true);
    textField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2d2d2d));
    textField.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    textField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textField.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x42d368ac));
    textField.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    textField.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffd368ac));
    textField.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x80ffffff));
    textField.setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff383838));
    textField.setJustification (juce::Justification::centred);
    textField.setPopupMenuEnabled (true);

    for (auto* button : { &confirmButton, &cancelButton })
    {
        addAndMakeVisible (*button);
        styleDialogButton (*button);
    }

    textField.onReturn = [this] {
        if (onSubmit)
            onSubmit();
    };

    // While this constructor runs, a derived class's resized() can't be reached yet, so this call
    // doesn't lay out the derived dialog.
    setSize (640, 384);
}

TextInputContent::~TextInputContent() = default;
} // namespace ZlmDialog
