#pragma once

#include "ui/BarButton.h"

#include <array>
#include <functional>

namespace ZlmDialog
{
/** A column of four header-style rows joined into one rounded block, shown in a call-out
    box; each row runs its action and then closes the menu. */
class ZlmStateMenu : public juce::Component
{
public:
    ZlmStateMenu (const juce::String& first, const juce::String& second,
                  const juce::String& third, const juce::String& fourth);
    ~ZlmStateMenu() override;

    /** Adds `button` as a row that runs `action` and then `onDismiss` (unless the action
        deleted the menu); the flags choose the rounded corners. */
    void setupButton (BarButton& button, std::function<void()> action,
                      bool topLeft, bool topRight, bool bottomLeft, bool bottomRight);

    void paint (juce::Graphics&) override {}
    void resized() override;

    std::array<BarButton, 4> buttons;
    std::function<void()> onDismiss;

    static constexpr int rowHeight = 32;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZlmStateMenu)
};
} // namespace ZlmDialog
