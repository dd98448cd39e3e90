#pragma once

#include <juce_graphics/juce_graphics.h>

/** How a card looks: two soft shadow layers inside its outline, a vertical
    gradient fill, a top sheen, a bottom shade and a thin outline. */
struct CardStyle
{
    juce::Colour shadow1Colour;
    int shadow1Blur = 0;
    float shadow1Spread = 0.0f;
    float shadow1OffsetY = 0.0f;
    juce::Colour shadow2Colour;
    int shadow2Blur = 0;
    float shadow2Spread = 0.0f;
    float shadow2OffsetY = 0.0f;
    juce::Colour fillTop;
    juce::Colour fillBottom;
    juce::Colour outlineColour;
    juce::Colour sheenColour;
    juce::Colour shadeColour;
    float cornerRadius = 12.0f;
    float outlineWidth = 1.0f;
};

/** The style of every dialog card and of the editor's side panels. */
const CardStyle& dialogCardStyle();

/** Draws one card into the bounds; the graphics state is unchanged afterwards. */
void paintCard (juce::Graphics& g, const CardStyle& style, juce::Rectangle<float> bounds);

/** A blurred rounded rectangle of the given size with a margin of 2 * max(blur, 2) + 6
    pixels on every side, made once per size, radius, blur and colour and kept until
    the framework shuts down. Message thread only. */
const juce::Image& getCachedShadowImage (int width, int height, juce::Colour colour, int blur, float cornerRadius);

namespace zelmora::ui
{
/** Number of images in the shadow cache. */
size_t shadowCacheSize();

/** Stack Blur of all four channels in place, rows then columns, edges repeated. */
void stackBlur (juce::Image& image, int radius);
} // namespace zelmora::ui
