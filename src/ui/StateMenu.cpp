/*
 * Builds a vertical menu of four rows whose captions are fixed at construction. A row becomes
 * visible and clickable once setupButton has been called for it, which also hands over the action
 * it runs. On a click the action comes first and the menu's onDismiss second.
 */
#include "ui/StateMenu.h"

#include "ui/EmbeddedFonts.h"

namespace ZlmDialog
{
ZlmStateMenu::ZlmStateMenu (const juce::String& first, const juce::String& second,
                            const juce::String& third, const juce::String& fourth)
    : buttons { { BarButton (first, makeMontserratFont (18.0f)), BarButton (second, makeMontserratFont (18.0f)),
                  BarButton (third, makeMontserratFont (18.0f)), BarButton (fourth, makeMontserratFont (18.0f)) } }
{
}

ZlmStateMenu::~ZlmStateMenu() = default;

void ZlmStateMenu::setupButton (BarButton& button, std::function<void()> action,
                                bool topLeft, bool topRight, bool bottomLeft, bool bottomRight)
{
    addAndMakeVisible (button);
    button.setOutlined (false);
    button.setForceLightText (true);
    button.setTextLayout (juce::Justification::centredLeft, 16);
    button.setHeaderStyle (true);
    button.setCornerRadius (12.0f);
    button.setRoundedCorners (topLeft, topRight, bottomLeft, bottomRight);

    button.onClick = [action = std::move (action), menu = juce::Component::SafePointer<ZlmStateMenu> (this)] {
        // The action may delete the menu and with it this function: work on copies.
        const auto run = action;
        const auto weakMenu = menu;
        if (run)
            run();
        // onDismiss is read at click time, so a handler assigned after setupButton still runs.
        if (weakMenu != nullptr && weakMenu->onDismiss)
            weakMenu->onDismiss();
    };
    button.getProperties().set ("zlmStateMenuButton", true);
}

void ZlmStateMenu::resized()
{
    int y = 0;
    for (auto& b : buttons)
    {
        // Clamping keeps the rows inside a short menu: at a height of 80 they get 32, 32, 16 and 0
        // pixels, never a negative height.
        const auto h = juce::jmax (0, juce::jmin (rowHeight, getHeight() - y));
        b.setBounds (0, y, getWidth(), h);
        y += h;
    }
}
} // namespace ZlmDialog
