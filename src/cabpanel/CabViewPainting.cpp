/*
 * Paints the cab panel in three passes: a cached background with the wordmark, then, over the
 * child components, the two toggle switches and their LEDs; the blend read-out paints itself as a
 * label. The static artwork is rendered once into backgroundImage at double size, and paint() only
 * scales it back down. The switch and LED levels are read here but not changed, so whatever
 * animates them also has to trigger the repaint. Nearly all coordinates are fixed panel pixels,
 * and overlapping shapes depend on their drawing order.
 */
#include "cabpanel/CabView.h"

#include "cabpanel/EqCard.h"
#include "ui/EmbeddedFonts.h"

#include <cmath>

namespace vik
{
namespace
{
// A linear gradient between two points. Colours are 0xAARRGGBB, and the extra stops are fractions
// of the way from the first point to the second. Beyond either point the end colour carries on,
// which lets later fills cover more than the gradient's own length.
juce::ColourGradient gradient (juce::uint32 from, float x1, float y1, juce::uint32 to, float x2, float y2,
                               std::initializer_list<std::pair<double, juce::uint32>> stops = {})
{
    juce::ColourGradient g (juce::Colour (from), x1, y1, juce::Colour (to), x2, y2, false);
    for (const auto& [position, colour] : stops)
        g.addColour (position, juce::Colour (colour));
    return g;
}

juce::Path roundedRect (float x, float y, float w, float h, float r)
{
    juce::Path p;
    p.addRoundedRectangle (x, y, w, h, r);
    return p;
}

// The background is drawn once at this many pixels per panel pixel and then only composited.
constexpr float backgroundScale = 2.0f;

// The image starts out cleared to transparent, so parts that stay unpainted let what lies behind
// show through.
juce::Image backgroundLayer (int width, int height)
{
    return juce::Image (juce::Image::ARGB, juce::roundToInt (backgroundScale * (float) width),
                        juce::roundToInt (backgroundScale * (float) height), true);
}

// A fill costs as much as its clip is tall, so every dot gets a clip of its own size.
void drawGrain (juce::Graphics& g, std::uint64_t seed, int dots, float f, juce::Colour colour)
{
    DecorationRandom grain { seed };
    for (int i = 0; i < dots; ++i)
    {
        // Drawn in separate initialisers, which run left to right, so the numbers are assigned in
        // a fixed order. As arguments of one call their order would be unspecified.
        const auto s1 = grain.next(), s2 = grain.next(), s3 = grain.next(), s4 = grain.next(), s5 = grain.next();
        const auto size = DecorationRandom::unit (s1) * 1.1f + 0.5f;
        // Multiplying two draws makes faint dots more common than strong ones. With both at 0.5
        // and f = 0.8 the alpha is 0.8 * (0.2 + 0.2) = 0.32.
        const auto alpha = f * (0.2f + DecorationRandom::unit (s3) * 0.8f * DecorationRandom::unit (s2));
        // The dots spread over the pink part of the body, down to y = 474 where the pale strip
        // begins.
        const auto x = 44.0f + 900.0f * DecorationRandom::unit (s4);
        const auto y = 236.0f + 238.0f * DecorationRandom::unit (s5);
        // Clips can only shrink, so the state must be restored after each dot, or the next one
        // would be cut by this one's clip. The extra pixel around the dot leaves room for its soft
        // edge.
        juce::Graphics::ScopedSaveState dotOnly (g);
        g.reduceClipRegion (juce::Rectangle<float> (x, y, size, size).getSmallestIntegerContainer().expanded (1));
        g.setColour (withAlphaAmount (colour, alpha));
        g.fillEllipse (x, y, size, size);
    }
}
} // namespace

void CabView::paint (juce::Graphics& g)
{
    // Painted again after being off screen (the ticks stopped there): catch up with what changed.
    if (! isTimerRunning())
        wakeTicks();

    // Width is what marks the cached image as outdated: a panel 988 px wide expects an image 1976
    // px wide.
    if (backgroundImage.isNull() || backgroundImage.getWidth() != juce::roundToInt (backgroundScale * (float) getWidth()))
        renderBackground();

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The image is still null here when the panel has no area, because renderBackground() then
    // clears it.
    if (backgroundImage.isValid())
    {
        // Normally 0.5, undoing backgroundScale; computing it from the real sizes absorbs the
        // rounding of the image's dimensions.
        const auto sx = backgroundImage.getWidth() > 0 ? (float) getWidth() / (float) backgroundImage.getWidth() : 1.0f;
        const auto sy = backgroundImage.getHeight() > 0 ? (float) getHeight() / (float) backgroundImage.getHeight() : 1.0f;
        g.drawImageTransformed (backgroundImage, juce::AffineTransform::scale (sx, sy));
    }

    if (wordmark != nullptr)
    {
        constexpr float boxX = 623.71f, boxY = 184.25f, boxW = 112.79f, boxH = 31.16f;
        const auto b = wordmark->getDrawableBounds();
        juce::AffineTransform transform;
        // Empty bounds would divide by zero, so the transform then stays the identity.
        if (b.getWidth() > 0.0f && b.getHeight() > 0.0f)
        {
            // The smaller ratio fits the whole wordmark in the box without distorting it. Bounds
            // of 200 x 40 give min (0.564, 0.779) = 0.564, so it is about 22.6 px high with 4.3 px
            // free above and below.
            const auto s = juce::jmin (boxW / b.getWidth(), boxH / b.getHeight());
            // Subtracting the scaled origin is needed because a drawable's bounds need not start
            // at 0, 0.
            transform = juce::AffineTransform::scale (s).translated ((boxW - b.getWidth() * s) / 2.0f + boxX - b.getX() * s,
                                                                     (boxH - b.getHeight() * s) / 2.0f + boxY - b.getY() * s);
        }
        wordmark->draw (g, 1.0f, transform);
    }
}

// Builds the picture from back to front: shadow and lower tabs, body with its surface, slots and
// dashes, rail, metal rim, captions. Moving a block changes what covers what. A change to anything
// drawn here shows only after the image is rendered again.
void CabView::renderBackground()
{
    if (getWidth() <= 0 || getHeight() <= 0)
    {
        backgroundImage = {};
        return;
    }

    backgroundImage = backgroundLayer (getWidth(), getHeight());
    juce::Graphics g (backgroundImage);
    // From here on shapes are given in panel pixels and land on the double-size image.
    g.addTransform (juce::AffineTransform::scale (backgroundScale));

    juce::DropShadow (juce::Colour (0xCC000000), 16, { 4, 8 }).drawForPath (g, roundedRect (54.0f, 524.0f, 880.0f, 24.0f, 12.0f));

    g.setColour (juce::Colour (0xFF0C0906));
    // The tabs reach down to y = 552 while the body, painted over them next, ends at 544, so only
    // their lowest 8 px show.
    g.fillRoundedRectangle (106.0f, 538.0f, 60.0f, 14.0f, 3.0f);
    g.fillRoundedRectangle (822.0f, 538.0f, 60.0f, 14.0f, 3.0f);

    const auto body = roundedRect (44.0f, 236.0f, 900.0f, 308.0f, 22.0f);
    g.setGradientFill (gradient (0xFFFF8FBC, 494.0f, 236.0f, 0xFFD94782, 494.0f, 544.0f, { { 0.55, 0xFFF4679D } }));
    g.fillPath (body);

    {
        juce::Graphics::ScopedSaveState clipped (g);
        // The fills below are plain rectangles reaching into the corners; this clip gives them the
        // body's rounded outline. It must end before the rail's and rim's strokes are drawn.
        g.reduceClipRegion (body);

        g.setColour (juce::Colour (0xFFFBF3F6));
        g.fillRect (44.0f, 474.0f, 900.0f, 70.0f);

        // Lies from 471.5 to 476.5, across the seam at 474 where pink meets the pale strip.
        const auto divider = roundedRect (44.0f, 471.5f, 900.0f, 5.0f, 2.5f);
        g.setGradientFill (gradient (0xFFF4F6F8, 0.0f, 471.5f, 0xFF8C9198, 0.0f, 476.5f,
                                     { { 0.35, 0xFFFFFFFF }, { 0.55, 0xFF5B6067 }, { 0.8, 0xFFC9CDD2 } }));
        g.fillPath (divider);
        g.setColour (juce::Colour (0x59000000));
        g.strokePath (divider, juce::PathStrokeType (0.6f));

        // The two sides are shaded separately, the right one wider and darker than the left, so
        // the light seems to come from the left.
        g.setGradientFill (gradient (0x24000000, 44.0f, 0.0f, 0x00000000, 94.0f, 0.0f));
        g.fillRect (44.0f, 236.0f, 50.0f, 308.0f);
        g.setGradientFill (gradient (0x00000000, 884.0f, 0.0f, 0x30000000, 944.0f, 0.0f));
        g.fillRect (884.0f, 236.0f, 60.0f, 308.0f);

        // The grain goes on a layer of its own without the body's rounded clip, which
        // every dot would otherwise copy, and onto the body in one go.
        constexpr int grainX = 44, grainY = 236, grainW = 902, grainH = 240;
        // The layer is 2 px wider and taller than the range of the dot positions, which keeps dots
        // at the right and bottom edges whole.
        auto grain = backgroundLayer (grainW, grainH);
        {
            juce::Graphics layer (grain);
            // Translation has to come before scaling: panel point (144, 286) becomes (100, 50) and
            // then (200, 100) in the layer.
            layer.addTransform (juce::AffineTransform::translation ((float) -grainX, (float) -grainY).scaled (backgroundScale));
            drawGrain (layer, 2827, 2600, 0.8f, juce::Colours::white);
            drawGrain (layer, 2828, 700, 0.7f, juce::Colour (0xFFFFC1DC));
        }
        // The exact inverse of the layer's transform: (200, 100) is halved to (100, 50) and moved
        // back to (144, 286).
        g.drawImageTransformed (grain, juce::AffineTransform::scale (1.0f / backgroundScale).translated ((float) grainX, (float) grainY));

        g.setGradientFill (gradient (0x00C9B6FF, 44.0f, 474.0f, 0x47C9B6FF, 944.0f, 544.0f));
        g.fillRect (44.0f, 477.0f, 900.0f, 67.0f);
        // The white fades out at y = 326, so although the whole body is filled, nothing is added
        // below that.
        g.setGradientFill (gradient (0x38FFFFFF, 0.0f, 236.0f, 0x00FFFFFF, 0.0f, 326.0f));
        g.fillRect (44.0f, 236.0f, 900.0f, 308.0f);
        g.setGradientFill (gradient (0x00000000, 0.0f, 532.0f, 0x1F000000, 0.0f, 544.0f));
        g.fillRect (44.0f, 532.0f, 900.0f, 12.0f);
    }

    g.setColour (juce::Colour (0x66FFFFFF));
    g.drawRoundedRectangle (44.8f, 236.8f, 898.4f, 306.4f, 22.0f, 0.8f);

    // Eleven slots 77 px apart, from x = 109 to x = 879, symmetric about 494.
    for (int k = -5; k <= 5; ++k)
    {
        const auto cx = 494.0f + 77.0f * (float) k;
        g.setColour (juce::Colour (0x8CFFC3DA));
        // The light edge runs from cx - 2.6 to cx + 3.8 and the slot covers cx - 2 to cx + 2,
        // leaving 0.6 px visible on the left and 1.8 px on the right.
        g.fillRoundedRectangle (cx - 2.6f, 259.8f, 6.4f, 200.0f, 2.4f);
        g.setGradientFill (gradient (0xFF3A1226, cx, 260.0f, 0xFF14060D, cx, 290.0f));
        g.fillRoundedRectangle (cx - 2.0f, 260.0f, 4.0f, 198.0f, 2.0f);
        g.setColour (juce::Colour (0xFF3A1226));
        g.fillRoundedRectangle (cx - 2.6f, 258.5f, 5.2f, 3.0f, 1.5f);
    }

    g.setColour (juce::Colour (0xFFB04A76));
    // One step fewer than the slots, since the dashes sit in the ten gaps between them. For k = -5
    // a dash runs from x = 138 to 158, between the slots at 109 and 186.
    for (int k = -5; k <= 4; ++k)
    {
        const auto cx = 494.0f + 77.0f * (float) k;
        for (auto y : { 264.2f, 311.45f, 358.7f, 405.95f, 453.2f })
            g.fillRoundedRectangle (cx + 29.0f, y, 20.0f, 1.6f, 0.8f);
    }

    const auto rail = roundedRect (114.0f, 518.4f, 760.0f, 8.0f, 4.0f);
    juce::DropShadow (juce::Colour (0x99000000), 6, { 2, 4 }).drawForPath (g, rail);
    g.setColour (juce::Colour (0xFF1C1F23));
    // The same shape as the rail but 1.6 px lower; once the rail is painted it shows only as a
    // dark lower edge.
    g.fillRoundedRectangle (114.0f, 520.0f, 760.0f, 8.0f, 4.0f);
    g.setGradientFill (gradient (0xFFFFFFFF, 0.0f, 518.4f, 0xFF3E434A, 0.0f, 526.4f,
                                 { { 0.14, 0xFFE6EBF0 }, { 0.3, 0xFFFFFFFF }, { 0.46, 0xFF9BA2AA }, { 0.56, 0xFF2A2E33 },
                                   { 0.72, 0xFF5E656D }, { 0.88, 0xFFA0A8B0 } }));
    g.fillPath (rail);
    // A highlight at either end of the rail, 14 px long. Both fills cover the full rail but are
    // transparent past their gradient's end.
    g.setGradientFill (gradient (0x8CFFFFFF, 114.0f, 522.4f, 0x00FFFFFF, 128.0f, 522.4f));
    g.fillPath (rail);
    g.setGradientFill (gradient (0x1FFFFFFF, 874.0f, 522.4f, 0x00FFFFFF, 860.0f, 522.4f));
    g.fillPath (rail);
    g.setColour (juce::Colour (0xD9FFFFFF));
    g.drawLine (118.0f, 519.3f, 870.0f, 519.3f, 0.7f);
    g.setColour (juce::Colour (0x8C000000));
    g.strokePath (rail, juce::PathStrokeType (0.6f));

    const auto rim = roundedRect (45.6f, 237.6f, 896.8f, 304.8f, 21.0f);
    juce::Path rimStroke;
    // Turning the stroke into a path of its own lets the three gradient fills below share exactly
    // the same ring.
    juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (rimStroke, rim);
    g.setColour (juce::Colour (0x73000000));
    // Wider than the rim and shifted right and down, so it must go first to remain visible only as
    // a shadow beside it.
    g.strokePath (rim, juce::PathStrokeType (3.2f), juce::AffineTransform::translation (0.8f, 1.0f));
    // The stops are pixel distances over the body's height of 308: 8 and 30 px from the top, and
    // 30 px from the bottom.
    g.setGradientFill (gradient (0xFFFFFFFF, 0.0f, 236.0f, 0xFF6E767F, 0.0f, 544.0f,
                                 { { 8.0 / 308.0, 0xFFF2F5F8 }, { 30.0 / 308.0, 0xFFC9D0D7 }, { 1.0 - 30.0 / 308.0, 0xFF9AA2AA } }));
    g.fillPath (rimStroke);
    g.setGradientFill (gradient (0x73FFFFFF, 44.0f, 0.0f, 0x00FFFFFF, 72.0f, 0.0f));
    g.fillPath (rimStroke);
    g.setGradientFill (gradient (0x00000000, 916.0f, 0.0f, 0x66000000, 944.0f, 0.0f));
    g.fillPath (rimStroke);
    {
        juce::Graphics::ScopedSaveState clipped (g);
        // Stops at x = 916, where the dark fade on the rim's right side begins, so this highlight
        // does not brighten the shaded end.
        g.reduceClipRegion (juce::Rectangle<int> (44, 236, 872, 308));
        g.setGradientFill (gradient (0x8CFFFFFF, 44.0f, 236.0f, 0x00FFFFFF, 44.0f, 390.0f));
        g.strokePath (rim, juce::PathStrokeType (0.6f), juce::AffineTransform::translation (-0.3f, -0.5f));
    }

    g.setColour (juce::Colour (0xFFBCBEBC));
    g.setFont (makeJostFont (19.0f));
    g.drawText ("EQ", juce::Rectangle<float> (168.5f, 192.0f, 80.0f, 24.0f), juce::Justification::centredLeft, false);
    // Right-aligned to end at 819.5, as far right of x = 494 as EQ starts left of it.
    g.drawText ("UNMUD", juce::Rectangle<float> (699.5f, 192.0f, 120.0f, 24.0f), juce::Justification::centredRight, false);
}

//==============================================================================
void CabView::paintOverChildren (juce::Graphics& g)
{
    // The switches sit 385 px either side of the card's centre. They are drawn here rather than in
    // paint() so that the child components cannot cover them.
    const auto left = eqCardArea.getCentreX() - 385.0f;
    const auto right = eqCardArea.getCentreX() + 385.0f;
    drawToggleSwitch (g, left, eqSwitchLevel);
    drawToggleSwitch (g, right, unmudSwitchLevel);

    // Turns a linear level into lamp brightness and halo strength. Lighting up and going out
    // follow different curves, chosen by the current state, but the curves meet at levels 0 and 1,
    // so a settled lamp does not jump when the state flips.
    const auto led = [this, &g] (bool on, float level, juce::Colour dark, juce::Colour bright, float x)
    {
        const auto a = juce::jlimit (0.0f, 1.0f, level);
        // Both directions change fastest at first: halfway through, a lamp being switched on is at
        // 0.875 and one going out is at 0.125.
        const auto brightness = on ? 1.0f - std::pow (1.0f - a, 3.0f) : a * a * a;
        // The halo runs ahead while lighting and dims faster while fading: at a = 0.5 the glow is
        // 0.5 * 1.3 = 0.65 or 0.5 * 0.707 = 0.35.
        const auto scale = on ? 1.0f + 0.3f * std::sin (juce::MathConstants<float>::pi * a) : std::sqrt (a);
        drawLedPair (g, dark, bright, x, brightness, a * scale);
    };
    led (eqIsOn(), eqLedLevel, juce::Colour (0xFF123D14), juce::Colour (0xFF4FD24F), left + 38.0f);
    led (unmudIsOn(), unmudLedLevel, juce::Colour (0xFF3B090E), juce::Colour (0xFFBE1E2E), right - 38.0f);
}

// Draws one switch centred on x, with its pivot at y = 204. Position 0 puts the lever fully down,
// 1 fully up, and values between are the animated swing.
void CabView::drawToggleSwitch (juce::Graphics& g, float x, float position)
{
    // d runs from 1 (down) to -1 (up) and m is the visible length of the lever. The tip is at y =
    // 221 for position 0, 204 for 0.5 and 187 for 1.
    const auto d = 1.0f - 2.0f * juce::jlimit (0.0f, 1.0f, position);
    const auto m = std::abs (d);
    const auto tipY = d >= 0.0f ? 204.0f + 17.0f * m : 204.0f - 17.0f * m;

    juce::ColourGradient shadow (juce::Colour (0xB2000000), x + 2.0f, 207.0f, juce::Colour (0x00000000), x + 20.0f, 207.0f, true);
    g.setGradientFill (shadow);
    g.fillEllipse (x - 16.0f, 189.0f, 36.0f, 36.0f);

    g.setGradientFill (gradient (0xFFFFFFFF, x - 7.2f, 192.0f, 0xFFB4BBC3, x + 7.2f, 216.0f,
                                 { { 0.14, 0xFFD7E3EE }, { 0.3, 0xFFFFFFFF }, { 0.44, 0xFF8E98A3 }, { 0.5, 0xFF1E2227 },
                                   { 0.6, 0xFF4A4F56 }, { 0.78, 0xFFD3D9DF }, { 0.9, 0xFFD3D9DF } }));
    g.fillEllipse (x - 12.0f, 192.0f, 24.0f, 24.0f);
    g.setGradientFill (gradient (0xF2FFFFFF, x, 192.0f, 0xBF000000, x, 216.0f));
    g.drawEllipse (x - 12.0f, 192.0f, 24.0f, 24.0f, 1.1f);

    g.setGradientFill (gradient (0xFF2A2E33, x, 194.6f, 0xFFFFFFFF, x, 213.4f, { { 0.45, 0xFF7D8590 }, { 0.62, 0xFFE2E7EC } }));
    g.fillEllipse (x - 9.4f, 194.6f, 18.8f, 18.8f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFFFFFF), x - 6.0f, 197.0f, juce::Colour (0x00FFFFFF), x - 1.5f, 201.5f, true));
    g.fillEllipse (x - 10.5f, 192.5f, 9.0f, 9.0f);

    g.setColour (juce::Colour (0x26FFFFFF));
    g.fillEllipse (x + 5.5f, 210.0f, 2.6f, 1.8f);

    g.setGradientFill (gradient (0xFF020202, x, 197.5f, 0xFF34363A, x, 210.5f));
    g.fillEllipse (x - 6.5f, 197.5f, 13.0f, 13.0f);

    juce::Path leverShadow;
    leverShadow.startNewSubPath (x + 1.5f, 205.5f);
    // The shadow falls 4.5 px below the tip when the lever points down but only 2.5 px when it
    // points up.
    leverShadow.lineTo (x + 3.5f, tipY + 2.5f + (d >= 0.0f ? 2.0f : 0.0f));
    g.setColour (juce::Colour (0x66000000));
    g.strokePath (leverShadow, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Tapers from 6.4 px at the pivot to 4 px at the tip. At mid-swing the tip is level with the
    // pivot and the shape collapses to a line, leaving the ball on top.
    juce::Path lever;
    lever.startNewSubPath (x - 3.2f, 204.0f);
    lever.lineTo (x - 2.0f, tipY);
    lever.lineTo (x + 2.0f, tipY);
    lever.lineTo (x + 3.2f, 204.0f);
    lever.closeSubPath();
    g.setGradientFill (gradient (0xFF34383E, x - 3.2f, 204.0f, 0xFF8E96A0, x + 3.2f, 204.0f,
                                 { { 0.18, 0xFFFFFFFF }, { 0.32, 0xFFF1F4F7 }, { 0.5, 0xFF7F8790 }, { 0.68, 0xFF262A2F } }));
    g.fillPath (lever);
    g.setColour (juce::Colour (0x73000000));
    g.strokePath (lever, juce::PathStrokeType (0.6f));

    g.setGradientFill (gradient (0xFFFFFFFF, x - 3.6f, 200.4f, 0xFF3A3D43, x + 3.6f, 207.6f, { { 0.5, 0xFFB4BBC3 } }));
    g.fillEllipse (x - 3.6f, 200.4f, 7.2f, 7.2f);

    // The ball grows from 3.4 px at either end to 5 px at mid-swing, as if the lever then pointed
    // at the viewer. The highlights below are sized by r so they grow with it.
    const auto r = 3.4f + 1.6f * (1.0f - m);
    juce::ColourGradient ball (juce::Colour (0xFFFFFFFF), x - 0.35f * r, tipY - 0.55f * r,
                               juce::Colour (0xFF2A2D32), x + 0.55f * r, tipY + 0.8f * r, true);
    ball.addColour (0.4, juce::Colour (0xFFDDE3E9));
    ball.addColour (0.62, juce::Colour (0xFF6E767F));
    g.setGradientFill (ball);
    g.fillEllipse (x - r, tipY - r, 2.0f * r, 2.0f * r);

    g.setGradientFill (gradient (0x00FFFFFF, x, tipY, 0x26FFFFFF, x, tipY + r));
    g.fillEllipse (x - 0.75f * r, tipY + 0.25f * r, 1.5f * r, 0.7f * r);

    g.setColour (juce::Colour (0x99000000));
    g.drawEllipse (x - r, tipY - r, 2.0f * r, 2.0f * r, 0.7f);

    g.setColour (juce::Colours::white);
    g.fillEllipse (x - 0.58f * r, tipY - 0.66f * r, 0.6f * r, 0.48f * r);
}

// Draws a single lamp centred on x. Brightness b blends the lit lens over the dark one, while glow
// sets the halo separately, so the two can run on different curves.
void CabView::drawLedPair (juce::Graphics& g, juce::Colour dark, juce::Colour bright, float x, float b, float glow)
{
    b = juce::jlimit (0.0f, 1.0f, b);
    glow = juce::jlimit (0.0f, 1.3f, glow);
    constexpr float cy = 204.0f;

    if (glow > 0.0f)
    {
        // The largest halo is the faintest; stacked, they brighten towards the lamp. At glow 1
        // their alphas are 0.16, 0.38 and 0.55.
        for (auto [radius, strength] : { std::pair<float, float> { 36.0f, 0.16f }, { 21.0f, 0.38f }, { 12.0f, 0.55f } })
        {
            const auto a = juce::jmin (strength * glow, 1.0f);
            juce::ColourGradient halo (withAlphaAmount (bright, a), x, cy, withAlphaAmount (bright, 0.0f), x + radius, cy, true);
            // Less than half the alpha is left at 35% of the radius, so the halo drops quickly and
            // then trails off.
            halo.addColour (0.35, withAlphaAmount (bright, 0.45f * a));
            g.setGradientFill (halo);
            g.fillEllipse (x - radius, cy - radius, 2.0f * radius, 2.0f * radius);
        }
    }

    g.setColour (juce::Colour (0xFF0B0B0C));
    g.fillRoundedRectangle (x - 9.1f, 194.4f, 18.2f, 19.2f, 4.2f);
    g.setColour (juce::Colour (0x1AFFFFFF));
    g.drawRoundedRectangle (x - 9.1f, 195.0f, 18.2f, 19.2f, 4.2f, 0.7f);

    // At full brightness the lit lens is drawn at full strength in the same rectangle, so the dark
    // one is skipped. Below that it must be there to show through.
    if (b < 1.0f)
    {
        g.setGradientFill (juce::ColourGradient (dark.brighter (0.25f), x, 196.0f, dark.darker (0.55f), x, 212.0f, false));
        g.fillRoundedRectangle (x - 7.5f, 196.0f, 15.0f, 16.0f, 3.0f);
        g.setColour (withAlphaAmount (juce::Colours::black, 0.45f * (1.0f - b)));
        g.drawRoundedRectangle (x - 7.0f, 196.5f, 14.0f, 15.0f, 3.0f, 1.0f);
    }

    if (b > 0.0f)
    {
        juce::ColourGradient lens (withAlphaAmount (bright.brighter (1.1f), b), x, 203.0f,
                                   withAlphaAmount (bright.darker (0.15f), b), x + 9.0f, 207.0f, true);
        lens.addColour (0.45, withAlphaAmount (bright.brighter (0.35f), b));
        g.setGradientFill (lens);
        g.fillRoundedRectangle (x - 7.5f, 196.0f, 15.0f, 16.0f, 3.0f);
        g.setColour (withAlphaAmount (bright.brighter (0.5f), 0.35f * b));
        g.drawRoundedRectangle (x - 8.3f, 195.2f, 16.6f, 17.6f, 3.6f, 0.9f);
    }

    // The reflection is drawn whether the lamp is lit or dark; only the small glint below it
    // strengthens with b, from 0.18 to 0.30.
    g.setGradientFill (gradient (0x8CFFFFFF, x - 2.0f, 198.0f, 0x00FFFFFF, x - 2.0f, 203.5f));
    g.fillRoundedRectangle (x - 5.0f, 198.0f, 10.0f, 6.0f, 2.5f);

    g.setColour (withAlphaAmount (juce::Colours::white, 0.18f + 0.12f * b));
    g.fillEllipse (x + 2.4f, 207.2f, 2.2f, 1.6f);
}

//==============================================================================
void CabView::BlendValueLabel::paint (juce::Graphics& g)
{
    const auto font = getFont();
    const auto text = getText();
    const auto gap = font.getStringWidthFloat (" ") + 4.0f;
    const auto textWidth = std::ceil (font.getStringWidthFloat (text));
    constexpr float arrow = 8.333333f;
    // An inactive side reserves no room, so text and remaining arrow are centred as a group. With
    // a width of 100, text of 40 and a gap of 8, both arrows put the text at x = 30; with the left
    // arrow alone it moves to about 38.2.
    const auto leftSpace = leftActive ? arrow + gap : 0.0f;
    const auto rightSpace = rightActive ? arrow + gap : 0.0f;
    const auto left = ((float) getWidth() - textWidth - leftSpace - rightSpace) / 2.0f;
    const auto textX = left + leftSpace;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), textX, 0.0f, textWidth, (float) getHeight(), juce::Justification::centred);

    juce::Path outlines;
    glyphs.createPath (outlines);
    // Arrows are centred on the visible glyph shapes rather than the line height, then raised 1
    // px. Text without outlines, such as an empty string, falls back to the label's middle.
    const auto y = (outlines.isEmpty() ? (float) getHeight() / 2.0f : outlines.getBounds().getCentreY()) - 1.0f;

    const auto colour = findColour (juce::Label::textColourId);
    g.setColour (colour);
    glyphs.draw (g);

    juce::Path arrows;
    if (leftActive)
        arrows.addTriangle (left, y, left + arrow, y - 5.0f, left + arrow, y + 5.0f);
    if (rightActive)
    {
        const auto rightX = textX + textWidth + gap;
        arrows.addTriangle (rightX + arrow, y, rightX, y - 5.0f, rightX, y + 5.0f);
    }
    // Uses the colour set before the text was drawn, so arrows and text match.
    g.fillPath (arrows);
}
} // namespace vik
