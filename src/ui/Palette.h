#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zlmPalette
{
inline const juce::Colour panel = juce::Colour::fromString ("#FF383838");
inline const juce::Colour hover = juce::Colour::fromString ("#FF4C4C4C");
inline const juce::Colour ink = juce::Colour::fromString ("#FF161616");
inline const juce::Colour idle = juce::Colour::fromString ("#FF2D2D2D");
inline const juce::Colour alertRed = juce::Colour::fromString ("#FFD90429");

/** The editor's surfaces: the window body and the header bar. */
inline const juce::Colour surface { 0xff171717 };
inline const juce::Colour header { 0xff1c1c1c };
} // namespace zlmPalette
