#pragma once

#include "ui/RescaleSurface.h"

namespace zlmRescale
{
/** A 250 ms linear fade of a hover level towards a target. */
struct HoverFade
{
    float level = 0.0f, from = 0.0f, target = 0.0f;

    void retarget (float newTarget)
    {
        from = level;
        target = newTarget;
    }

    /** Sets the level for the time since the fade began; true once it has ended. */
    bool advance (double elapsedMs)
    {
        const auto t = juce::jlimit (0.0, 1.0, elapsedMs / 250.0);
        level = from + (float) t * (target - from);
        return t >= 1.0;
    }
};

/** The corner button that opens the scale menu. */
class Surface::ResizeButton : public juce::Button,
                              public juce::Timer
{
public:
    explicit ResizeButton (std::function<double()> clock);
    ~ResizeButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void timerCallback() override;

    void updateHoverTarget();

    bool menuOpen = false;
    float getHoverLevel() const noexcept { return hover.level; }
    float getHoverTarget() const noexcept { return hover.target; }

private:
    std::function<double()> clock;
    juce::Path icon;
    bool pressedHere = false;
    HoverFade hover;
    double hoverStart = 0.0;
};

/** The menu's content: a rounded panel holding its rows. */
class Surface::Menu : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    std::vector<std::unique_ptr<Row>> rows;
};

/** One scale step of the menu. */
class Surface::Row : public juce::Button,
                     public juce::Timer
{
public:
    Row (const juce::String& name, const juce::Font& font, tonvik::MillisecondClock clock);
    ~Row() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void timerCallback() override;

    void fadeHoverTo (float target);

    bool isCurrent = false, isFirst = false, isLast = false;
    juce::Font font;
    float getHoverLevel() const noexcept { return hover.level; }

    static constexpr juce::uint32 markerColour = 0xffd366ac;
    static constexpr juce::uint32 currentText = 0xfff2f0e9;
    static constexpr juce::uint32 otherText = 0xffa0a0a0;

private:
    tonvik::MillisecondClock clock;
    HoverFade hover;
    juce::uint32 hoverStart = 0;
};

/** The call-out box of the menu, a child of the main editor so that it scales with it. */
class Surface::MenuBox : public juce::CallOutBox
{
public:
    MenuBox (Surface& surface, juce::Component& menu, juce::Rectangle<int> area, juce::Component* parent);

    bool keyPressed (const juce::KeyPress&) override;
    void inputAttemptWhenModal() override;

private:
    Surface& surface;
};

class Surface::MenuLook : public juce::LookAndFeel_V4
{
public:
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override {}
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 0; }
};
} // namespace zlmRescale
