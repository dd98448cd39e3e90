#pragma once

#include "state/MillisecondClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The interface's text button: paints itself with an animated hover level,
    per-corner rounding, three colour styles (plain, header, filled) and a popup
    click (right button or Ctrl) that never counts as a click. */
class BarButton : public juce::Button,
                  public juce::Timer
{
public:
    BarButton (const juce::String& text, const juce::Font& font);
    ~BarButton() override;

    void setActive (bool shouldBeActive);
    void setOutlined (bool shouldBeOutlined);
    void setForceLightText (bool shouldForceLightText);
    void setCornerRadius (float radius);
    void setRoundedCorners (bool topLeft, bool topRight, bool bottomLeft, bool bottomRight);
    void setFilledStyle (bool shouldBeFilled);
    void setHeaderStyle (bool shouldBeHeader);
    void setAlwaysBlendHover (bool shouldAlwaysBlend);
    void setCustomColours (juce::Colour background, juce::Colour text);
    void setTextLayout (juce::Justification justification, int inset);
    void setFont (const juce::Font& newFont) { font = newFont; }

    /** Starts a 250 ms smoothstep fade of the hover level from its present value. */
    void fadeHoverTo (float target);

    float getHoverLevel() const noexcept { return hoverLevel; }
    bool isActive() const noexcept { return active; }
    const juce::Font& getFont() const noexcept { return font; }

    std::function<void (const juce::MouseEvent&)> onPopupClick;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Advances the hover fade; public so tests can step it. */
    void timerCallback() override;

    /** The clock the hover fade reads; tests replace it. */
    tonvik::MillisecondClock clock = tonvik::systemMillisecondClock();

    static constexpr juce::uint32 filledBackground = 0xff2d2d2d;
    static constexpr juce::uint32 defaultHover = 0xffd368ac;
    static constexpr juce::uint32 headerBackground = 0xff383838;
    static constexpr juce::uint32 headerHover = 0xff4c4c4c;
    static constexpr juce::uint32 plainBackground = 0xff4c4c4c;
    static constexpr juce::uint32 lightText = 0xfff2f0e9;
    static constexpr juce::uint32 darkText = 0xff1c1c1c;

private:
    void fillBackground (juce::Graphics&, juce::Colour);
    juce::Path shapeFor (juce::Rectangle<float> area, float radius) const;
    bool hasRoundedCorners() const noexcept;

    juce::Font font;
    bool active = false;
    bool outlined = false;
    bool forceLightText = false;
    float cornerRadius = 12.0f;
    bool roundTopLeft = true, roundTopRight = true, roundBottomLeft = true, roundBottomRight = true;
    bool filledStyle = false;
    bool headerStyle = false;
    bool alwaysBlendHover = false;
    bool useCustomColours = false;
    juce::Colour customBackground { 0u };
    juce::Colour customText { 0u };
    bool popupClickDown = false;
    float hoverLevel = 0.0f;
    float hoverFrom = 0.0f, hoverTo = 0.0f;
    juce::uint32 hoverStartMs = 0;
    juce::Justification textJustification = juce::Justification::centred;
    int textInset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarButton)
};
