/*
 * Checks what shared fonts and cached shadows do when the framework deletes its shutdown objects.
 * Each test takes an object from the cache, runs that deletion, then shows that the cache let go,
 * that the object still held works, and that asking again gives a usable one. The deletion is
 * process-wide, so later tests rely on the caches filling again.
 */
#include "ui/CardPainter.h"
#include "ui/EmbeddedFonts.h"

#include <gtest/gtest.h>

namespace
{
/** Pixels that a text in the font sets on a blank image. */
int inkedPixels (const juce::Font& font, const juce::String& text)
{
    // Cleared to transparent, so a pixel with any alpha was set by the text.
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawSingleLineText (text, 4, 30);
    }
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return count;
}
} // namespace

TEST (EmbeddedFontRelease, ShutdownLetsGoOfTheFacesButAFontInUseKeepsItsOwn)
{
    auto font = makeMontserratFont (20.0f);
    const auto face = font.getTypefacePtr();
    ASSERT_NE (face, nullptr);
    ASSERT_EQ (face, getMontserratMediumTypeface());
    const auto width = font.getStringWidthFloat ("Tonvik");
    // Counted while font, face and the library each hold the typeface; after shutdown the count
    // must be lower.
    const auto references = face->getReferenceCount();

    // What the framework does when its last user shuts it down.
    juce::DeletedAtShutdown::deleteAll();

    EXPECT_LT (face->getReferenceCount(), references) << "the face held for the library was let go";
    EXPECT_EQ (font.getTypefacePtr(), face);
    EXPECT_FLOAT_EQ (font.getStringWidthFloat ("Tonvik"), width);
    EXPECT_GT (inkedPixels (font, "Quartz 1234"), 50) << "glyphs not drawn before still load";

    // After a shutdown the faces are made anew.
    const auto fresh = getMontserratMediumTypeface();
    ASSERT_NE (fresh, nullptr);
    // The old face is still held here, so its address cannot be reused and a different pointer
    // really means a new object.
    EXPECT_NE (fresh, face);
    EXPECT_GT (inkedPixels (makeMontserratFont (20.0f), "Quartz 1234"), 50);
}

TEST (ShadowCacheRelease, ShutdownDropsTheCachedShadows)
{
    const auto shadow = getCachedShadowImage (320, 200, juce::Colours::black, 24, 12.0f);
    ASSERT_TRUE (shadow.isValid());
    ASSERT_GT (zelmora::ui::shadowCacheSize(), 0u);

    juce::DeletedAtShutdown::deleteAll();

    EXPECT_EQ (zelmora::ui::shadowCacheSize(), 0u);
    EXPECT_TRUE (shadow.isValid()) << "a shadow in use keeps its pixels";
    EXPECT_TRUE (getCachedShadowImage (320, 200, juce::Colours::black, 24, 12.0f).isValid());
}
