/*
 * Paints the strip buttons: a shared rounded background whose grey follows the hover level, then a
 * text or a drawn icon on top. The text buttons choose their look from the raw parameter value at
 * paint time, not from their own toggle state. Each constructor registers its button with the
 * hover registry, where the background later looks up the level. The icon button lays a white
 * flash over everything while its press stamp is not zero.
 */
#include "cabpanel/StripButtons.h"

#include "cabpanel/HoverLevels.h"
#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

namespace vik
{
namespace
{
// An id that the tree does not know gives a null pointer and counts as off.
bool parameterIsOn (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    const auto* value = tree.getRawParameterValue (id);
    return value != nullptr && value->load() > 0.5f;
}

void drawCentredText (juce::Graphics& g, juce::Button& button, const juce::String& text, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (makeMontserratFont (18.0f));
    // One line at a minimum horizontal scale of 1, so the glyphs are never squeezed to fit.
    g.drawFittedText (text, button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

constexpr const char* randoGlyphPathData =
    "M5.50 11.80 L23.39 11.80 L64.06 77.30 L66.50 77.30 L66.50 88.30 L57.94 88.30 L17.27 22.80 L5.50 22.80 "
    "A5.5 5.5 0 0 1 5.50 11.80 Z "
    "M5.50 77.30 L17.27 77.30 L57.94 11.80 L66.50 11.80 L66.50 22.80 L64.06 22.80 L23.39 88.30 L5.50 88.30 "
    "A5.5 5.5 0 0 1 5.50 77.30 Z "
    "M65.58 0.30 L92.75 17.30 L65.58 34.30 Z "
    "M65.58 65.80 L92.75 82.80 L65.58 99.80 Z";

// The x at which the two diagonal strokes cross, midway between 23.39 and 57.94. The arrowheads
// pull the centre of the bounds further right, so centring on the bounds would shift the cross to
// the left.
constexpr float randoCrossX = 40.66f;
} // namespace

juce::Colour stripButtonColour (float hoverLevel, bool down)
{
    // Held down wins over any hover level. Otherwise the level is clamped, so the blend stays
    // between the two greys; 0.5 gives the middle.
    if (down)
        return zlmPalette::hover.brighter (0.05f);
    return zlmPalette::panel.interpolatedWith (zlmPalette::hover, juce::jlimit (0.0f, 1.0f, hoverLevel));
}

void paintStripButtonBackground (juce::Graphics& g, juce::Button& button, bool highlighted, bool down)
{
    const auto level = hover::levelOr (button, highlighted || down);
    g.setColour (stripButtonColour (level, down));
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 12.0f);
}

//==============================================================================
PhaseFlipButton::PhaseFlipButton (juce::AudioProcessorValueTreeState& tree, juce::String id)
    : valueTreeState (tree), parameterId (std::move (id))
{
    // A click flips the toggle state, but painting reads the parameter, so the red text appears
    // only once the parameter itself has changed.
    setClickingTogglesState (true);
    hover::registerWidget (*this, false);
}

void PhaseFlipButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintStripButtonBackground (g, *this, highlighted, down);
    const auto on = parameterIsOn (valueTreeState, parameterId);
    drawCentredText (g, *this, "PH", on ? zlmPalette::alertRed : juce::Colours::white);
}

OnOffButton::OnOffButton (juce::AudioProcessorValueTreeState& tree, juce::String id)
    : valueTreeState (tree), parameterId (std::move (id))
{
    setClickingTogglesState (true);
    hover::registerWidget (*this, false);
}

void OnOffButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintStripButtonBackground (g, *this, highlighted, down);
    if (parameterIsOn (valueTreeState, parameterId))
        drawCentredText (g, *this, "ON", juce::Colours::white);
    else
        drawCentredText (g, *this, "OFF", zlmPalette::alertRed);
}

//==============================================================================
const juce::Path& randoGlyph()
{
    static const juce::Path glyph = juce::Drawable::parseSVGPath (randoGlyphPathData);
    return glyph;
}

CabIconButton::CabIconButton (int kindToUse)
    : juce::Button (kindToUse == 0 ? "RANDO" : "ALIGN"), kind (kindToUse)
{
    setButtonText (getName());
    setClickingTogglesState (false);
    setWantsKeyboardFocus (false);
    hover::registerWidget (*this, false);
}

float CabIconButton::pressFlashLevel (juce::uint32 d) noexcept
{
    // Rises over 60 ms and falls over the next 260: 30 ms gives 0.5, 60 gives 1, 190 gives 0.5 and
    // 320 gives 0. The unsigned subtraction is reached only from 60 on, so it cannot wrap.
    const auto level = d < 60 ? (float) d / 60.0f : 1.0f - (float) (d - 60) / 260.0f;
    return juce::jlimit (0.0f, 1.0f, level);
}

void CabIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintStripButtonBackground (g, *this, highlighted, down);

    // Top left corner of a 20 by 20 box centred in the button; both icons are laid out relative to
    // it.
    const auto ix = (float) (getWidth() - 20) / 2.0f;
    const auto iy = (float) (getHeight() - 20) / 2.0f;
    g.setColour (juce::Colours::white);

    if (kind != 0)
    {
        juce::Path line;
        line.startNewSubPath (ix + 10.0f, iy + 1.2f);
        line.lineTo (ix + 10.0f, iy + 18.8f);
        g.strokePath (line, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        juce::Path arrows;
        arrows.addTriangle (ix + 1.2f, iy + 6.4f, ix + 1.2f, iy + 13.6f, ix + 7.2f, iy + 10.0f);
        arrows.addTriangle (ix + 18.8f, iy + 6.4f, ix + 18.8f, iy + 13.6f, ix + 12.8f, iy + 10.0f);
        g.fillPath (arrows);
    }
    else
    {
        const auto& glyph = randoGlyph();
        const auto bounds = glyph.getBounds();
        // A path without height would make the scale below divide by zero.
        if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        {
            const auto s = 19.4f / bounds.getHeight();
            // Moves the crossing point to the origin, scales about it, then puts it in the middle
            // of the icon box. The order matters, since scaling first would also scale the offset.
            const auto transform = juce::AffineTransform::translation (-randoCrossX, -bounds.getCentreY())
                                       .scaled (s)
                                       .translated (ix + 10.0f, iy + 10.0f);
            g.fillPath (glyph, transform);
        }
    }

    // A stamp of 0 means that no flash is running. From 320 ms on the level is 0, so clearing the
    // stamp lets later paints skip this block.
    if (pressStampMs != 0)
    {
        const auto d = millisecondsBetween (pressStampMs, clock());
        const auto level = pressFlashLevel (d);
        if (d > 319)
            pressStampMs = 0;
        g.setColour (withAlphaAmount (juce::Colours::white, 0.4f * level));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
    }
}
} // namespace vik
