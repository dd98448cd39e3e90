/*
 * Draws the panel's knobs and sliders and picks the fonts for its text. The two drawing methods
 * work from the bounds JUCE passes in and the slider's own state, and keep nothing between calls.
 * The hover level is looked up per component: the slider turns it into thumb size, the knob into
 * body colour. Layers go on from back to front, so tracks and shadows must be painted before the
 * thumb or pointer dot that lies over them.
 */
#include "cabpanel/CabViewLookAndFeels.h"

#include "cabpanel/HoverLevels.h"
#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

namespace vik
{
namespace
{
// A component without a registered level counts as not hovered.
float registryLevel (const juce::Component& c)
{
    return hover::findLevel (c).value_or (0.0f);
}

void fillShadowEllipse (juce::Graphics& g, float left, float top, float w, float h, float cy, bool opaqueAtRight,
                        juce::uint8 alpha)
{
    const auto opaque = juce::Colours::black.withAlpha (alpha);
    const auto clear = juce::Colours::black.withAlpha ((juce::uint8) 0);
    const auto right = left + w;
    g.setGradientFill (opaqueAtRight ? juce::ColourGradient (opaque, right, cy, clear, left, cy, false)
                                     : juce::ColourGradient (opaque, left, cy, clear, right, cy, false));
    g.fillEllipse (left, top, w, h);
}
} // namespace

// Smoothstep, 3t² - 2t³, so growth starts and ends gently: level 0.25 gives 17.25 px and 0.5 gives
// 20 px. The clamp matters because the cubic turns back outside 0..1.
float CabView::XYSliderLookAndFeel::thumbSize (float level) noexcept
{
    level = juce::jlimit (0.0f, 1.0f, level);
    return (3.0f - 2.0f * level) * level * level * 8.0f + 16.0f;
}

void CabView::XYSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                     float sliderPos, float, float, juce::Slider::SliderStyle,
                                                     juce::Slider& slider)
{
    // The track is 4 px thick, or as thick as the slider is tall when that is less; a negative
    // height gives 0.
    const auto t = juce::jmax (0.0f, juce::jmin (4.0f, (float) height));
    const auto cy = (float) y + (float) height / 2.0f;
    g.setColour (zlmPalette::idle);
    g.fillRoundedRectangle ((float) x, cy - t / 2.0f, (float) width, t, 3.0f);

    const auto enabled = slider.isEnabled();
    if (enabled && ! (bool) slider.getProperties().getWithDefault ("zlmHideProgressFill", false))
    {
        g.setColour (juce::Colours::white);
        // The width is held at 0 when the thumb position lies left of the track's start.
        g.fillRoundedRectangle ((float) x, cy - t / 2.0f, juce::jmax (sliderPos - (float) x, 0.0f), t, 3.0f);
    }

    // A disabled slider ignores its hover level and keeps the 16 px thumb.
    const auto level = enabled ? registryLevel (slider) : 0.0f;
    const auto s = thumbSize (level);
    const auto tx = sliderPos - s / 2.0f;
    const auto top = cy - 0.45f * s;
    const auto h = 0.9f * s;

    // Two shadows per side, a wide faint one and a narrower stronger one, add up to a falloff that
    // is darkest next to the thumb.
    for (auto [widthFactor, leftAlpha, rightAlpha] : { std::tuple<float, int, int> { 0.95f, 0x38, 0x1F },
                                                       std::tuple<float, int, int> { 0.7f, 0x52, 0x2E } })
    {
        const auto w = widthFactor * s;
        // 72% of the ellipse sticks out past the thumb and 28% hides under it. With a 16 px thumb
        // and a 15.2 px ellipse that is about 10.9 px outside. The opaque end lies on the thumb's
        // side, and the next line mirrors this.
        fillShadowEllipse (g, tx - 0.72f * w, top, w, h, cy, true, (juce::uint8) leftAlpha);
        fillShadowEllipse (g, tx + s - 0.28f * w, top, w, h, cy, false, (juce::uint8) rightAlpha);
    }

    g.setColour (juce::Colours::white);
    g.fillEllipse (tx, cy - s / 2.0f, s, s);
}

//==============================================================================
juce::Font CabView::CabViewLNF::getTextButtonFont (juce::TextButton&, int) { return makeMontserratFont (18.0f); }
juce::Font CabView::CabViewLNF::getComboBoxFont (juce::ComboBox&) { return makeMontserratFont (18.0f); }

juce::Font CabView::CabViewLNF::getPopupMenuFont()
{
    preloadEmbeddedTypefaces();
    // Without the embedded typeface the menu falls back to asking for the font by name, at the
    // same height.
    if (auto light = getMontserratLightTypeface())
        return juce::Font (light).withHeight (18.0f);
    return juce::Font ("Montserrat Light", 18.0f, juce::Font::plain);
}

juce::Font CabView::CabViewLNF::getLabelFont (juce::Label& label)
{
    // A font set on a label only survives this look when the label carries this property;
    // otherwise 18 px Montserrat replaces it.
    if ((bool) label.getProperties().getWithDefault ("zlmKeepFont", false))
        return label.getFont();
    return makeMontserratFont (18.0f);
}

//==============================================================================
void CabView::MasterKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                                       float startAngle, float endAngle, juce::Slider& slider)
{
    const auto w = (float) juce::jmax (width - 4, 0);
    const auto h = (float) juce::jmax (height - 4, 0);
    const juce::Point<float> centre ((float) x + 2.0f + w / 2.0f, (float) y + 2.0f + h / 2.0f);
    const auto r = juce::jmin (w, h) / 2.0f;

    // The angle comes from the slider's value, not from the position passed in, which is left
    // unnamed.
    const auto p = (float) slider.valueToProportionOfLength (slider.getValue());
    const auto angle = startAngle + p * (endAngle - startAngle);
    const auto enabled = slider.isEnabled();

    // Half of 18% of the radius, held between 1 and 3 px: r = 20 gives 1.8, and from about r = 33
    // it stays at 3.
    const auto thickness = 0.18f * r < 2.0f ? 1.0f : juce::jmin (0.18f * r, 6.0f) / 2.0f;
    // The inset exceeds half the stroke, so the arc stays inside r: for r = 20 the arc runs at
    // 18.8 and its outer edge at 19.7.
    const auto arcRadius = r - juce::jmax (0.06f * r, 1.0f);
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colour (0xFF5A5A5A).withAlpha (enabled ? 1.0f : 0.35f));
    g.strokePath (track, stroke);

    const auto valueColour = juce::Colours::white.withAlpha (enabled ? 1.0f : 0.5f);
    juce::Path valueArc;
    valueArc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
    g.setColour (valueColour);
    g.strokePath (valueArc, stroke);

    float level = 0.0f;
    // A registered level can lie between 0 and 1; without one the body switches straight between
    // the two colours.
    if (auto registered = hover::findLevel (slider))
        level = *registered;
    else
        level = slider.isMouseOver (true) && enabled ? 1.0f : 0.0f;
    // Leaves a gap between arc and body: r = 20 gives 20 - (4 + 1.8) = 14.2. Small knobs stop at 0
    // instead of going negative.
    const auto body = juce::jmax (0.0f, r - (juce::jmax (0.2f * r, 1.0f) + thickness));
    g.setColour (zlmPalette::panel.interpolatedWith (zlmPalette::hover, level));
    g.fillEllipse (centre.x - body, centre.y - body, 2.0f * body, 2.0f * body);

    g.setColour (juce::Colour (0x8C000000));
    g.drawEllipse (centre.x - body, centre.y - body, 2.0f * body, 2.0f * body, juce::jmax (0.06f * body, 1.0f));

    const auto side = juce::jmax (2.0f * body - 2.0f, 0.0f);
    g.setColour (juce::Colour (0x14FFFFFF));
    g.drawEllipse (centre.x - body + 1.0f, centre.y - body + 1.0f, side, side, juce::jmax (0.02f * body, 1.0f));

    const auto pointer = 0.2f * body < 2.5f ? 2.5f : juce::jmin (0.2f * body, 6.5f);
    const auto distance = body - 0.6f * pointer - 4.0f;
    // JUCE measures this angle clockwise from the top, as it does for the arcs, so the dot lines
    // up with the end of the value arc.
    const auto pointerCentre = centre.getPointOnCircumference (distance, angle);
    g.setColour (valueColour);
    g.fillEllipse (pointerCentre.x - pointer / 2.0f, pointerCentre.y - pointer / 2.0f, pointer, pointer);
}
} // namespace vik
