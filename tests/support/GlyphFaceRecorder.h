/*
 * Records the glyphs a component draws while still rendering them into an image. recordGlyphs
 * paints through a Graphics built on the recorder; setFill remembers the current colour, and each
 * later drawGlyph stores it with the font and position before passing the call on.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <vector>

namespace tonvik::test
{
/** A software renderer that notes the typeface and glyph number of every glyph it draws. */
class GlyphFaceRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphFaceRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        const auto font = getFont();
        faces.insert (font.getTypefacePtr().get());
        // The position is the translation of the transform passed in; an origin set on the context
        // is not added.
        glyphs.push_back ({ font.getTypefacePtr().get(), glyphNumber, font.getHeight(), colour,
                            transform.getTranslationX(), transform.getTranslationY() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    void setFill (const juce::FillType& fill) override
    {
        colour = fill.colour;
        juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    struct Glyph
    {
        // Not owned: it serves to tell faces apart and does not keep the typeface alive.
        juce::Typeface* face;
        int number;
        float height;
        juce::Colour colour;
        float x, y;
    };

    std::vector<Glyph> glyphs;
    std::set<juce::Typeface*> faces;
    juce::Colour colour;
};

/** Paints a component as a whole and returns the glyphs it drew. */
inline std::vector<GlyphFaceRecorder::Glyph> recordGlyphs (juce::Component& component)
{
    // A component without a size still gets a 1 by 1 image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    GlyphFaceRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        // Passing true ignores the component's own alpha level.
        component.paintEntireComponent (g, true);
    }
    return recorder.glyphs;
}
} // namespace tonvik::test
