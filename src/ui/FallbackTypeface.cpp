/*
 * Presents a primary face and its fallbacks to the framework as a single typeface. Measuring
 * splits the text by face and joins the scaled advances; drawing later receives only a glyph
 * number and chooses the face again from it. This works because glyph numbers are taken to be
 * character codes, and both paths must reach the same face and scale or the glyphs would not match
 * their measured positions.
 */
#include "ui/FallbackTypeface.h"

#include "ui/FallbackFaces.h"

#include <map>
#include <mutex>

namespace zelmora::ui
{
// The primary face must not be null. The base class is initialised before the members, so name and
// style are read before the pointer is moved away.
FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr primaryFace)
    // Its own name: the renderer's glyph cache tells fonts apart by name, not by face.
    : juce::Typeface (primaryFace->getName() + " with fallback", primaryFace->getStyle()),
      primary (std::move (primaryFace))
{
}

FallbackTypeface::Choice FallbackTypeface::faceFor (juce::juce_wchar character)
{
    if (! faceHasGlyph (*primary, character))
        if (auto fallback = findFallbackFace (character))
            return { fallback.get(), fallbackSizeScale (*primary, *fallback) }; // cached faces live for the process
    return { primary.get(), 1.0f };
}

float FallbackTypeface::getStringWidth (const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions (text, glyphs, offsets);
    // The last offset is the total width; an empty text has the single offset 0.
    return offsets.isEmpty() ? 0.0f : offsets.getLast();
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    // There is one offset more than there are glyphs: this leading 0, then the right edge of each
    // glyph.
    xOffsets.add (0.0f);
    float x = 0.0f;

    auto p = text.getCharPointer();
    while (! p.isEmpty())
    {
        // A run of characters drawn by one face, measured by that face (with its kerning).
        const auto choice = faceFor (*p);
        juce::String run;
        // The first character matches its own choice, so p advances by at least one and the outer
        // loop ends. Unlike in splitByGlyphCoverage, a space between fallback characters returns
        // to the primary face.
        for (auto q = p; ! q.isEmpty(); )
        {
            const auto c = *q;
            const auto next = faceFor (c);
            if (next.face != choice.face)
                break;
            run += juce::String::charToString (c);
            q.getAndAdvance();
            p = q;
        }

        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        choice.face->getGlyphPositions (run, runGlyphs, runOffsets);
        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add (runGlyphs.getUnchecked (i));
            // Index i + 1 skips the run's own leading 0. With x = 1.2, scale 0.9 and run offsets
            // 0, 0.5, 1.0, this adds 1.65 and 2.1, and the next run starts at 2.1.
            xOffsets.add (x + runOffsets[i + 1] * choice.scale);
        }
        x += (runOffsets.isEmpty() ? 0.0f : runOffsets.getLast()) * choice.scale;
    }
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    const auto choice = faceFor ((juce::juce_wchar) glyphNumber);
    if (! choice.face->getOutlineForGlyph (glyphNumber, path))
        return false;
    if (choice.scale != 1.0f)
        path.applyTransform (juce::AffineTransform::scale (choice.scale));
    return true;
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                         float fontHeight)
{
    const auto choice = faceFor ((juce::juce_wchar) glyphNumber);
    // The scale comes before the caller's transform, so the glyph shrinks or grows about its own
    // origin and its position stays. The height is scaled to match: 20 at 0.9 is passed as 18.
    return choice.face->getEdgeTableForGlyph (glyphNumber, juce::AffineTransform::scale (choice.scale).followedBy (transform),
                                              fontHeight * choice.scale);
}

juce::Font withFallbackFaces (const juce::Font& font)
{
    auto face = font.getTypefacePtr();
    if (face == nullptr)
        return font;

    static std::mutex lock;
    static auto* const wrapped = new std::map<juce::Typeface*, juce::Typeface::Ptr>(); // never destroyed
    const std::lock_guard<std::mutex> scope (lock);
    // The address is a stable key because the stored wrapper holds a reference to its primary
    // face, so no other face can take that address.
    auto& entry = (*wrapped)[face.get()];
    if (entry == nullptr)
        entry = new FallbackTypeface (face);
    return juce::Font (entry).withHeight (font.getHeight());
}
} // namespace zelmora::ui
