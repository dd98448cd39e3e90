#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zelmora::ui
{
/** True when the face draws the character with a glyph of its own rather than its
    missing-glyph box. Whitespace and control characters count as present. */
bool faceHasGlyph (juce::Typeface& face, juce::juce_wchar character);

/** An installed face, found through fontconfig, that has a glyph for the character;
    null when none has. Results, also the empty ones, are cached for the process, and
    faces already loaded are tried before fontconfig is asked. Not for the audio thread. */
juce::Typeface::Ptr findFallbackFace (juce::juce_wchar character);
} // namespace zelmora::ui
