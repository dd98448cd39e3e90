#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zelmora::ui
{
/** One typeface that draws every character its primary face has with that face and every
    other character with the installed face that has it (splitByGlyphCoverage's choice and
    size), for widgets that lay out text themselves, such as a text field. */
class FallbackTypeface : public juce::Typeface
{
public:
    explicit FallbackTypeface (juce::Typeface::Ptr primaryFace);

    float getAscent() const override { return primary->getAscent(); }
    float getDescent() const override { return primary->getDescent(); }
    float getHeightToPointsFactor() const override { return primary->getHeightToPointsFactor(); }
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform&, float fontHeight) override;

    juce::Typeface::Ptr getPrimary() const { return primary; }

private:
    struct Choice
    {
        juce::Typeface* face;
        float scale;
    };
    Choice faceFor (juce::juce_wchar character);

    juce::Typeface::Ptr primary;
};

/** The font at the same height with a FallbackTypeface around its face (one per face,
    kept for the process); the font itself when it has no face. */
juce::Font withFallbackFaces (const juce::Font& font);
} // namespace zelmora::ui
