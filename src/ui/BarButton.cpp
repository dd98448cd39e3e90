/*
 * Draws a flat button in one of three looks (filled, header or plain) with an animated hover
 * level, and routes popup clicks past the normal button handling. Mouse events start a fade, the
 * timer moves the level towards its target and repaints, and painting mixes colours by that level.
 * The setters store values and request a repaint, so they can be called in any order. Hover
 * colours and the hover lock come from component properties read at the moment of use.
 */
#include "ui/BarButton.h"

#include "ui/FallbackText.h"

BarButton::BarButton (const juce::String& text, const juce::Font& f)
    : juce::Button (text), font (f)
{
    setButtonText (text);
}

BarButton::~BarButton()
{
    stopTimer();
}

void BarButton::setActive (bool shouldBeActive)
{
    if (active != shouldBeActive)
    {
        active = shouldBeActive;
        repaint();
    }
}

void BarButton::setOutlined (bool v) { outlined = v; repaint(); }
void BarButton::setForceLightText (bool v) { forceLightText = v; repaint(); }
void BarButton::setCornerRadius (float radius) { cornerRadius = radius; repaint(); }
void BarButton::setFilledStyle (bool v) { filledStyle = v; repaint(); }
void BarButton::setHeaderStyle (bool v) { headerStyle = v; repaint(); }
void BarButton::setAlwaysBlendHover (bool v) { alwaysBlendHover = v; repaint(); }

void BarButton::setRoundedCorners (bool topLeft, bool topRight, bool bottomLeft, bool bottomRight)
{
    roundTopLeft = topLeft;
    roundTopRight = topRight;
    roundBottomLeft = bottomLeft;
    roundBottomRight = bottomRight;
    repaint();
}

// Only the filled look reads these two colours; the header and plain looks keep their own.
void BarButton::setCustomColours (juce::Colour background, juce::Colour text)
{
    customBackground = background;
    customText = text;
    useCustomColours = true;
    repaint();
}

void BarButton::setTextLayout (juce::Justification justification, int inset)
{
    textJustification = justification;
    textInset = inset;
    repaint();
}

// Starts from the current level, not from an end point, so a fade reversed halfway does not jump.
void BarButton::fadeHoverTo (float target)
{
    hoverFrom = hoverLevel;
    hoverTo = target;
    hoverStartMs = clock();
    startTimer (16);
}

void BarButton::timerCallback()
{
    const auto elapsed = clock() - hoverStartMs;
    const auto t = juce::jmin (1.0f, (float) elapsed / 250.0f);
    // Smoothstep easing, slow at both ends. With t at 0.5 the factor is 0.25 * 2 = 0.5, so a fade
    // from 0 to 1 stands at 0.5; at t = 1 the factor is 1 and the level reaches its target.
    hoverLevel = hoverFrom + (hoverTo - hoverFrom) * t * t * (3.0f - 2.0f * t);
    if (t >= 1.0f)
        stopTimer();
    repaint();
}

void BarButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    fadeHoverTo (1.0f);
}

void BarButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    if (! (bool) getProperties().getWithDefault ("menuHoverLock", false))
        fadeHoverTo (0.0f);
}

void BarButton::mouseDown (const juce::MouseEvent& e)
{
    // On Linux isPopupMenu() is the right button only, so Ctrl is tested here.
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
    {
        // Set before the callback, so a release that arrives while the callback runs is already
        // swallowed. The base class sees neither press nor release, so no normal click results.
        popupClickDown = true;
        fadeHoverTo (1.0f);
        if (onPopupClick)
            onPopupClick (e);
        return;
    }

    popupClickDown = false;
    juce::Button::mouseDown (e);
    fadeHoverTo (1.0f);
}

void BarButton::mouseUp (const juce::MouseEvent& e)
{
    if (popupClickDown)
    {
        popupClickDown = false;
        return;
    }
    juce::Button::mouseUp (e);
}

// Refuses every key, so the base class cannot turn Return into a click and the key can pass on to
// the parent.
bool BarButton::keyPressed (const juce::KeyPress&)
{
    return false;
}

bool BarButton::hasRoundedCorners() const noexcept
{
    return roundTopLeft || roundTopRight || roundBottomLeft || roundBottomRight;
}

juce::Path BarButton::shapeFor (juce::Rectangle<float> area, float radius) const
{
    juce::Path path;
    path.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), radius, radius,
                              roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);
    return path;
}

void BarButton::fillBackground (juce::Graphics& g, juce::Colour colour)
{
    g.setColour (colour);
    if (cornerRadius > 0.0f && hasRoundedCorners())
        g.fillPath (shapeFor (getLocalBounds().toFloat(), cornerRadius));
    else
        g.fillRect (getLocalBounds());
}

// The filled look wins when both filled and header are set. The highlighted and down flags are
// ignored, because hover comes from the animated level.
void BarButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& properties = getProperties();
    const auto level = juce::jlimit (0.0f, 1.0f, hoverLevel);
    const bool lit = getToggleState() || active;
    juce::Colour caption;

    if (filledStyle)
    {
        auto background = useCustomColours ? customBackground : juce::Colour (filledBackground);
        caption = useCustomColours ? customText : juce::Colours::white;

        const auto* hoverProperty = properties.getVarPointer ("hoverARGB");
        // The property is read as a signed int, so opaque colours are negative: 0xff000000 is
        // -16777216, and the unsigned cast restores its bits.
        const auto hoverColour = hoverProperty != nullptr ? juce::Colour ((juce::uint32) (int) *hoverProperty)
                                                          : juce::Colour (defaultHover);
        if ((hoverProperty != nullptr || alwaysBlendHover) && hoverLevel > 0.001f)
            background = background.interpolatedWith (hoverColour, juce::jmin (hoverLevel, 1.0f));
        fillBackground (g, background);

        if (forceLightText)
            caption = juce::Colours::white;
        else if (const auto* hoverText = properties.getVarPointer ("hoverTextARGB"); hoverText != nullptr && hoverLevel > 0.001f)
            caption = caption.interpolatedWith (juce::Colour ((juce::uint32) (int) *hoverText), level);
    }
    else if (headerStyle)
    {
        if (! isEnabled())
        {
            fillBackground (g, juce::Colour (headerBackground));
            caption = juce::Colour (darkText);
        }
        else
        {
            fillBackground (g, juce::Colour (headerBackground).interpolatedWith (juce::Colour (headerHover), level));
            caption = juce::Colour (lit || forceLightText ? lightText : darkText);
        }
    }
    else
    {
        fillBackground (g, juce::Colour (plainBackground));
        caption = juce::Colour (lit || forceLightText ? lightText : darkText);
    }

    g.setColour (caption);
    g.setFont (font);

    const bool presetDisplay = (bool) properties.getWithDefault ("isPresetDisplay", false);
    auto area = juce::Rectangle<int> (1, 0, juce::jmax (getWidth() - 2, 0), getHeight());
    // A width of 100 and an inset of 8 give x = 9 and a width of 98 - 16 = 82. The preset display
    // ignores the inset and the chosen justification and stays centred.
    if (textInset > 0 && ! presetDisplay)
        area = { area.getX() + textInset, 0, juce::jmax (area.getWidth() - 2 * textInset, 0), area.getHeight() };
    zelmora::ui::drawTextWithFallback (g, getButtonText(), area,
                                       presetDisplay ? juce::Justification::centred : textJustification, true);

    const auto w = (float) getWidth(), h = (float) getHeight();
    const bool square = cornerRadius <= 0.0f || ! hasRoundedCorners();

    if (outlined)
    {
        // Inset by half the 2-pixel stroke, so the outer half of the line is not clipped at the
        // component's edge; the corner radius shrinks by the same amount to stay parallel to the
        // background.
        const juce::Rectangle<float> box (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));
        juce::Path path;
        if (square)
            path.addRectangle (box);
        else
            path = shapeFor (box, juce::jmax (cornerRadius - 1.0f, 0.0f));
        g.setColour (juce::Colour (darkText));
        g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Drawn last, over the outline, and only for the plain look, whose background does not change
    // with hover.
    if (! filledStyle && ! headerStyle && hoverLevel > 0.001f)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) juce::roundToInt (level * 255.0f)));
        const juce::Rectangle<float> box (0.5f, 0.5f, w - 1.0f, h - 1.0f);
        if (square)
            g.drawRect (box, 1.0f);
        else
            g.strokePath (shapeFor (box, juce::jmax (cornerRadius - 0.5f, 0.0f)),
                          juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}
