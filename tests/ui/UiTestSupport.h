#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tonvik::test
{
/** A mouse event at `position` on `component`, as the framework would deliver it. */
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::ModifierKeys mods,
                                      juce::Point<float> position = { 5.0f, 5.0f })
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, position, now, 1, false);
}

/** Opaque colour of a pixel as 0xAARRGGBB. */
inline juce::uint32 argbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

/** True when every channel of two colours differs by at most `tolerance`. */
inline bool closeColours (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance && std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace tonvik::test
