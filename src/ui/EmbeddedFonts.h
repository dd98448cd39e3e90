#pragma once

#include "resources/EmbeddedResources.h"

#include <juce_graphics/juce_graphics.h>

/** The four typefaces compiled into the plug-in, created together on first use and
    released when the framework shuts down (a font in use keeps its own face). A face
    whose resource is missing or not a font is null. */
juce::Typeface::Ptr getMontserratMediumTypeface();
juce::Typeface::Ptr getMontserratLightTypeface();
juce::Typeface::Ptr getMontserratBoldTypeface();
juce::Typeface::Ptr getJostBlackTypeface();

/** Creates all four typefaces. */
void preloadEmbeddedTypefaces();

/** Font makers: each carries its own embedded face (never restyle the result:
    boldened() and setStyleFlags() drop the face). */
juce::Font makeMontserratFont (float height);
juce::Font makeMontserratBoldFont (float height);
juce::Font makeJostFont (float height);
juce::Font makeMontserratLightFont16();
juce::Font makeMontserratBoldFont18();
juce::Font makeMontserratFont17();

/** The embedded face that stands for a font asked for by name and style; null
    only when that face could not be created. */
juce::Typeface::Ptr resolveEmbeddedTypeface (const juce::Font& font);

namespace zelmora::ui
{
/** True for bytes that start like a TrueType or OpenType font. */
bool looksLikeFontData (const void* data, size_t size) noexcept;

/** A typeface from the named resource of a table, or null when the resource is
    missing, empty or not a font (the platform crashes on such bytes). */
juce::Typeface::Ptr createTypefaceFromResource (const tonvik::resources::ResourceSource& source,
                                                const char* variableName);

/** A font of the given face, or, when the face is null, one asked for by name
    and style so that the default look-and-feel resolves it. */
juce::Font makeFontWithFace (juce::Typeface::Ptr face, const juce::String& name, float height, bool bold);

/** True when the style names the whole word "Bold" (not "Bolder"). */
bool styleNamesBold (const juce::String& style);
} // namespace zelmora::ui
