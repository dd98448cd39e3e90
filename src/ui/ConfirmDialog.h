#pragma once

#include "ui/BarButton.h"
#include "ui/DialogHost.h"
#include "ui/ModalMessageLabel.h"

namespace ZlmDialog
{
/** Colour of the dialog header texts. */
inline const juce::Colour headerTextColour { 0xfff2f0e9 };

/** The header every dialog shares: the maker's mark and the title right of it. */
void setUpDialogHeader (juce::Component& content, juce::Label& brandLabel, juce::Label& titleLabel, const juce::String& title);
/** Places the header labels in the top `headerHeight` pixels of a content `width` wide. */
void layOutDialogHeader (juce::Label& brandLabel, juce::Label& titleLabel, int width, int headerHeight);
/** The look of every dialog button: white capitals on FF2D2D2D, pink under the mouse. */
void styleDialogButton (BarButton& button);
/** A dialog's message or prompt: white Montserrat 16, centred. */
void setUpDialogMessage (juce::Component& content, zelmora::ui::ModalMessageLabel& label, const juce::String& text);
/** Confirm gives 1 and cancel 0 through the dialog's close function; the host and
    everything in it draw with the content's dialog look. */
void connectDialogButtons (ZlmModalContent& content, BarButton& confirm, BarButton& cancel, juce::Component& host,
                           const std::function<void (int)>& close);

/** A message with one or two buttons. */
class ConfirmContent : public ZlmModalContent
{
public:
    ConfirmContent (const juce::String& title, const juce::String& message,
                    const juce::String& confirmText, const juce::String& cancelText);
    ~ConfirmContent() override;

    void resized() override;

    juce::Label brandLabel;
    juce::Label titleLabel;
    zelmora::ui::ModalMessageLabel messageLabel;
    BarButton confirmButton;
    BarButton cancelButton;

    static constexpr int width = 480;
    static constexpr int minHeight = 180;
    static constexpr int maxMessageHeight = 248;
};
} // namespace ZlmDialog
