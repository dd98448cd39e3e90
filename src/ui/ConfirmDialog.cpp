/*
 * Builds the confirm dialog and the header, message and button helpers it is made from.
 * showConfirm passes three steps to showOwnedContent: one makes the ConfirmContent, one connects
 * its buttons to the close function, and one forwards the result to the caller. The content fixes
 * its own size from the measured message height, and resized() then divides that size among
 * header, message and buttons, so the numbers in the constructor and in resized() depend on each
 * other.
 */
#include "ui/ConfirmDialog.h"

#include "ui/EmbeddedFonts.h"

namespace ZlmDialog
{
void setUpDialogHeader (juce::Component& content, juce::Label& brandLabel, juce::Label& titleLabel, const juce::String& title)
{
    content.addAndMakeVisible (brandLabel);
    brandLabel.setText ("Zelmora  |", juce::dontSendNotification);
    brandLabel.setFont (makeMontserratBoldFont (16.0f));
    brandLabel.setColour (juce::Label::textColourId, headerTextColour);
    brandLabel.setJustificationType (juce::Justification::centredLeft);

    content.addAndMakeVisible (titleLabel);
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (makeMontserratFont (16.0f));
    titleLabel.setColour (juce::Label::textColourId, headerTextColour);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
}

void layOutDialogHeader (juce::Label& brandLabel, juce::Label& titleLabel, int width, int headerHeight)
{
    const int inner = juce::jmax (width - 24, 0);
    const int labelHeight = juce::jmax (headerHeight - 12, 0);
    // Measures with the font that setUpDialogHeader gives the label; a different one there would
    // cut the text or leave a gap. The title gets what remains of the inner width.
    const int brandWidth = juce::jmin (inner, zelmora::ui::measureTextWidth (brandLabel.getText(), makeMontserratBoldFont (16.0f)) + 10);
    brandLabel.setBounds (12, 6, brandWidth, labelHeight);
    titleLabel.setBounds (12 + brandWidth, 6, inner - brandWidth, labelHeight);
}

void styleDialogButton (BarButton& button)
{
    button.setOutlined (false);
    button.setForceLightText (true);
    button.setFilledStyle (true);
    button.setAlwaysBlendHover (true);
    button.setCornerRadius (12.0f);
    button.setRoundedCorners (true, true, true, true);
}

void setUpDialogMessage (juce::Component& content, zelmora::ui::ModalMessageLabel& label, const juce::String& text)
{
    content.addAndMakeVisible (label);
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeMontserratFont (16.0f));
    label.resized();
    label.repaint();
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setJustificationType (juce::Justification::centred);
}

void connectDialogButtons (ZlmModalContent& content, BarButton& confirm, BarButton& cancel, juce::Component& host,
                           const std::function<void (int)>& close)
{
    // The handlers keep their own copies of close, because the reference passed in need not
    // outlive this call.
    confirm.onClick = [close] { close (1); };
    cancel.onClick = [close] { close (0); };
    // The look belongs to the content and the host only refers to it, so finishDialogClose
    // detaches it before the host is deleted.
    host.setLookAndFeel (&content.dialogLookAndFeel);
}

ConfirmContent::ConfirmContent (const juce::String& title, const juce::String& message,
                                const juce::String& confirmText, const juce::String& cancelText)
    : confirmButton (confirmText.isEmpty() ? "OK" : confirmText, makeMontserratFont (16.0f)),
      cancelButton (cancelText.isEmpty() ? "CANCEL" : cancelText, makeMontserratFont (16.0f))
{
    setUpDialogHeader (*this, brandLabel, titleLabel, title);

    setUpDialogMessage (*this, messageLabel, message);

    for (auto* button : { &confirmButton, &cancelButton })
    {
        addAndMakeVisible (*button);
        button->setButtonText (button->getButtonText().toUpperCase());
        styleDialogButton (*button);
    }

    // An empty cancel text means a one-button dialog. This has to precede setSize(), which calls
    // resized(), where the visibility decides the button positions.
    if (cancelText.isEmpty())
        cancelButton.setVisible (false);

    // 452 is the label width resized() leaves: 480 - 28. A text height of 100 gives a card of 212,
    // from which resized() gets back 212 - 100 - 12 = 100 for the label. The minimum joins without
    // a jump, as 68 + 112 = 180, and the tallest card is 248 + 112 = 360.
    const int h = messageLabel.getTextHeightForWidth (452);
    setSize (width, h < 68 ? minHeight : juce::jmin (h, maxMessageHeight) + 112);
}

ConfirmContent::~ConfirmContent() = default;

void ConfirmContent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int header = juce::jmin (h, 40);
    layOutDialogHeader (brandLabel, titleLabel, w, header);

    messageLabel.setBounds (14, header + 6, juce::jmax (w - 28, 0),
                            juce::jmax (juce::jmin (juce::jmax (h - 100, 0), h - header) - 12, 0));

    const int y = h - 54;
    if (cancelButton.isVisible())
    {
        // Two buttons of 128 and a gap of 20 make 276; at width 480 they start at 102 and 250.
        const int x = (w - 276) / 2;
        confirmButton.setBounds (x, y, 128, 32);
        cancelButton.setBounds (x + 148, y, 128, 32);
    }
    else
    {
        confirmButton.setBounds ((w - 128) / 2, y, 128, 32);
    }
}

void Factory::showConfirm (juce::Component* parent, const juce::String& title, const juce::String& message,
                           const juce::String& confirmText, const juce::String& cancelText,
                           std::function<void (int)> onResult)
{
    // The lambdas capture by value because the button and key handlers outlive this call, which
    // returns while the dialog is still open.
    showOwnedContent<ConfirmContent> (
        parent,
        [title, message, confirmText, cancelText] {
            return std::make_unique<ConfirmContent> (title, message, confirmText, cancelText);
        },
        [] (ConfirmContent* content, juce::Component* host, std::function<void (int)> close) {
            if (content == nullptr || host == nullptr)
                return;
            connectDialogButtons (*content, content->confirmButton, content->cancelButton, *host, close);
        },
        [onResult] (ConfirmContent*, int result) {
            if (onResult)
                onResult (result);
        });
}
} // namespace ZlmDialog
