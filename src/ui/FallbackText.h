#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zelmora::ui
{
/** A stretch of text and the font that draws it. */
struct TextRun
{
    juce::String text;
    juce::Font font;
};

/** Splits text into runs: what the font's face covers keeps the font; every character
    it lacks goes to an installed face that has it, sized so that capital letters of both
    faces are equally tall. A text the face
    covers entirely gives one run with the font unchanged. */
std::vector<TextRun> splitByGlyphCoverage (const juce::String& text, const juce::Font& font);

/** GlyphArrangement::addLineOfText with the runs of splitByGlyphCoverage. */
void addLineWithFallback (juce::GlyphArrangement&, const juce::Font&, const juce::String& text, float x, float baselineY);

/** GlyphArrangement::addCurtailedLineOfText with the runs of splitByGlyphCoverage. */
void addCurtailedLineWithFallback (juce::GlyphArrangement&, const juce::Font&, const juce::String& text, float x,
                                   float baselineY, float maxWidth, bool useEllipsis);

/** Graphics::drawText in the context's font and colour, with fallback faces for the
    characters that font lacks. */
void drawTextWithFallback (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area,
                           juce::Justification, bool useEllipsesIfTooBig = true);
void drawTextWithFallback (juce::Graphics&, const juce::String& text, juce::Rectangle<int> area,
                           juce::Justification, bool useEllipsesIfTooBig = true);

/** AttributedString::append with the runs of splitByGlyphCoverage, all in one colour. */
void appendWithFallback (juce::AttributedString&, const juce::String& text, const juce::Font&, juce::Colour);

/** Puts every run of each line on the line's baseline (the framework places a run of
    another font by its own ascent). Lines in one font are left as they are. */
void alignRunsOnBaselines (juce::TextLayout&);
} // namespace zelmora::ui
