#pragma once

#include "ui/BarButton.h"
#include "ui/DialogHost.h"
#include "ui/ModalMessageLabel.h"

namespace ZlmDialog
{
/** A one-line text editor that reports Return through a callback. */
class ZlmDialogTextEditor : public juce::TextEditor
{
public:
    void returnPressed() override;

    std::function<void()> onReturn;
};

/** A dialog content that asks for one line of text; the derived dialog captions
    the confirm button, sizes and places the children and wires them. */
class TextInputContent : public ZlmModalContent
{
public:
    TextInputContent (const juce::String& title, const juce::String& prompt, const juce::String& initialText);
    ~TextInputContent() override;

    std::function<void()> onSubmit;

    juce::Label brandLabel;
    juce::Label titleLabel;
    zelmora::ui::ModalMessageLabel promptLabel;
    ZlmDialogTextEditor textField;
    BarButton confirmButton;
    BarButton cancelButton;
};
} // namespace ZlmDialog
