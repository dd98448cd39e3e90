/*
 * Lays out and draws text whose characters may need several faces. The text is first cut into runs
 * of one font each; for direct drawing, a single run goes to the framework's own line layout,
 * while several are placed one after another on a shared baseline. Attributed text takes the same
 * runs but is laid out later by the framework, so its baselines are corrected in a separate step
 * afterwards.
 */
#include "ui/FallbackText.h"

#include "ui/FallbackFaces.h"

namespace
{
// The fallback must not be null. If the primary's capitals are 0.7 high and the fallback's 0.8,
// the scale is 0.875 and a 16-high font gets a fallback of height 14.
juce::Font fallbackFontFor (const juce::Font& font, juce::Typeface& primary, juce::Typeface* fallback)
{
    const auto scale = zelmora::ui::fallbackSizeScale (primary, *fallback);
    return juce::Font (juce::Typeface::Ptr (fallback)).withHeight (font.getHeight() * scale);
}
} // namespace

namespace zelmora::ui
{
std::vector<TextRun> splitByGlyphCoverage (const juce::String& text, const juce::Font& font)
{
    auto primary = font.getTypefacePtr();
    if (primary == nullptr || text.isEmpty())
        return { { text, font } };

    std::vector<TextRun> runs;
    // Null stands for the primary face, so such a run keeps the caller's font object unchanged.
    juce::Typeface* runFace = nullptr;
    juce::String runText;

    const auto flush = [&]
    {
        if (runText.isEmpty())
            return;
        runs.push_back ({ runText, runFace == nullptr ? font : fallbackFontFor (font, *primary, runFace) });
        runText.clear();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Stays null when no installed face has the character either; the primary font then draws
        // its missing-glyph box.
        juce::Typeface* face = nullptr;
        if (! faceHasGlyph (*primary, c))
            if (auto fallback = findFallbackFace (c))
                face = fallback.get();

        // Spaces stay in the run they are in.
        if (face != runFace && ! (juce::CharacterFunctions::isWhitespace (c) && runText.isNotEmpty()))
        {
            // The finished run must be stored before runFace changes, since flush picks the font
            // from runFace. Whitespace counts as covered by the primary, so without the exception
            // above every space between two fallback words would split their run in three.
            flush();
            runFace = face;
        }
        runText += juce::String::charToString (c);
    }
    flush();
    return runs;
}

namespace
{
float addFallbackRuns (juce::GlyphArrangement& glyphs, const std::vector<TextRun>& runs, float x, float baselineY)
{
    auto cursor = x;
    for (const auto& run : runs)
    {
        // A separate arrangement per run makes its last glyph the end of this run, where the next
        // begins. From x = 10, runs 30 and 12 wide start at 10 and 40, and 52 is returned. A run
        // without glyphs leaves the cursor where it is.
        juce::GlyphArrangement part;
        part.addLineOfText (run.font, run.text, cursor, baselineY);
        if (part.getNumGlyphs() > 0)
            cursor = part.getGlyph (part.getNumGlyphs() - 1).getRight();
        glyphs.addGlyphArrangement (part);
    }
    return cursor;
}
} // namespace

void addLineWithFallback (juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text, float x,
                          float baselineY)
{
    const auto runs = splitByGlyphCoverage (text, font);
    if (runs.size() <= 1) // one run: the font itself, or one fallback for a text the face lacks entirely
        glyphs.addLineOfText (runs.empty() ? font : runs.front().font, text, x, baselineY);
    else
        addFallbackRuns (glyphs, runs, x, baselineY);
}

void addCurtailedLineWithFallback (juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text,
                                   float x, float baselineY, float maxWidth, bool useEllipsis)
{
    const auto runs = splitByGlyphCoverage (text, font);
    if (runs.size() <= 1)
    {
        glyphs.addCurtailedLineOfText (runs.empty() ? font : runs.front().font, text, x, baselineY, maxWidth, useEllipsis);
        return;
    }

    // The whole line is laid out first and trimmed afterwards, because the limit may fall in any
    // run.
    juce::GlyphArrangement line;
    const auto right = addFallbackRuns (line, runs, x, baselineY);
    const auto limit = x + maxWidth;
    if (right > limit)
    {
        const juce::String dots ("...");
        const auto dotsWidth = useEllipsis ? font.getStringWidthFloat (dots) : 0.0f;
        auto count = line.getNumGlyphs();
        // Drops glyphs from the end until the dots fit: with x = 0, maxWidth 100 and dots 9 wide,
        // the last glyph kept ends at 91 or before. Trailing whitespace goes as well, so the dots
        // follow a word directly.
        while (count > 0 && (line.getGlyph (count - 1).getRight() > limit - dotsWidth
                             || (useEllipsis && line.getGlyph (count - 1).isWhitespace())))
            --count;
        // A negative count removes everything from this index to the end.
        line.removeRangeOfGlyphs (count, -1);

        if (useEllipsis)
        {
            const auto dotsX = count > 0 ? line.getGlyph (count - 1).getRight() : x;
            line.addLineOfText (font, dots, dotsX, baselineY);
        }
    }
    glyphs.addGlyphArrangement (line);
}

void drawTextWithFallback (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                           juce::Justification justification, bool useEllipsesIfTooBig)
{
    if (text.isEmpty())
        return;

    juce::GlyphArrangement glyphs;
    // Laid out at the origin, since only the width matters for trimming; justifyGlyphs then moves
    // the line into the area.
    addCurtailedLineWithFallback (glyphs, g.getCurrentFont(), text, 0.0f, 0.0f, area.getWidth(), useEllipsesIfTooBig);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification);
    glyphs.draw (g);
}

void drawTextWithFallback (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                           juce::Justification justification, bool useEllipsesIfTooBig)
{
    drawTextWithFallback (g, text, area.toFloat(), justification, useEllipsesIfTooBig);
}

void appendWithFallback (juce::AttributedString& attributed, const juce::String& text, const juce::Font& font,
                         juce::Colour colour)
{
    for (const auto& run : splitByGlyphCoverage (text, font))
        attributed.append (run.text, run.font, colour);
}

// Call this after the layout has been created, as it edits the finished glyph positions. Anchors
// are relative to the line's origin, which lies on the baseline, so y = 0 puts a glyph there; x is
// untouched.
void alignRunsOnBaselines (juce::TextLayout& layout)
{
    for (int i = 0; i < layout.getNumLines(); ++i)
        for (auto* run : layout.getLine (i).runs)
            for (auto& glyph : run->glyphs)
                glyph.anchor.y = 0.0f;
}
} // namespace zelmora::ui
