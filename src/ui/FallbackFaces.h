#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zelmora::ui
{
/** True when the face draws the character with a glyph of its own rather than its
    missing-glyph box. Whitespace and control characters count as present. */
bool faceHasGlyph (juce::Typeface& face, juce::juce_wchar character);

/** The installed face that fontconfig prefers for the character among those that have a
    glyph for it; null when none has. Results, also the empty ones, and the faces loaded
    are cached for the process. Not for the audio thread. */
juce::Typeface::Ptr findFallbackFace (juce::juce_wchar character);

/** The factor on the font height that makes the fallback face's capitals as tall as the
    primary face's, so its letters sit at the size its designers gave them beside Latin
    ones; 1 when either face has no capital H. */
float fallbackSizeScale (juce::Typeface& primary, juce::Typeface& fallback);
} // namespace zelmora::ui
