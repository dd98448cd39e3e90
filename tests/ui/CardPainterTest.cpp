/*
 * Paints cards into off-screen images and checks pixels, and tests the shadow cache and the blur
 * separately. The cache is shared by the tests in this program, so they compare its size before
 * and after a step and do not expect a fixed count. Cached images come back by reference, and
 * comparing addresses tells a hit from a new entry.
 */
#include "ui/CardPainter.h"

#include <gtest/gtest.h>

namespace
{
juce::Image paintedCard (const CardStyle& style, juce::Rectangle<float> bounds, int w = 600, int h = 300)
{
    // Cleared to transparent, so alpha above 0 in the result was painted by the card.
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    paintCard (g, style, bounds);
    return image;
}
} // namespace

TEST (CardPainter, DialogCardAsksForOneShadowPerLayerAndReusesThem)
{
    const auto& style = dialogCardStyle();
    const auto before = zelmora::ui::shadowCacheSize();
    paintedCard (style, { 10.0f, 10.0f, 480.0f, 180.0f });
    const auto afterFirst = zelmora::ui::shadowCacheSize();
    // At most two, not exactly two: an earlier test may have put the same shadows into the cache.
    EXPECT_LE (afterFirst - before, 2u);

    // Same size at another position, so the position must not be part of the cache key.
    paintedCard (style, { 60.0f, 40.0f, 480.0f, 180.0f });
    EXPECT_EQ (zelmora::ui::shadowCacheSize(), afterFirst);

    // Layer 1 is the card grown by 8 on each side, layer 2 by 4; margins 2B + 6.
    const auto& layer1 = getCachedShadowImage (496, 196, style.shadow1Colour, 52, 12.0f);
    const auto& layer2 = getCachedShadowImage (488, 188, style.shadow2Colour, 32, 12.0f);
    // An unchanged size shows that painting had asked for exactly these sizes, colours, blurs and
    // radius.
    EXPECT_EQ (zelmora::ui::shadowCacheSize(), afterFirst);
    // The margin counts on both sides: 496 + 2 × (2 × 52 + 6) = 716 and 196 + 220 = 416. The
    // second layer has a margin of 70, so 488 + 140 = 628 and 188 + 140 = 328.
    EXPECT_EQ (layer1.getWidth(), 716);
    EXPECT_EQ (layer1.getHeight(), 416);
    EXPECT_EQ (layer2.getWidth(), 628);
    EXPECT_EQ (layer2.getHeight(), 328);
}

TEST (CardPainter, CacheKeys)
{
    const auto colour = juce::Colours::black.withAlpha ((juce::uint8) 0x40);

    // This reference is used after more entries are added, so a cached image has to keep its
    // address while the cache grows.
    const auto& first = getCachedShadowImage (100, 50, colour, 8, 12.0f);
    const auto size = zelmora::ui::shadowCacheSize();
    EXPECT_EQ (&getCachedShadowImage (100, 50, colour, 8, 12.004f), &first); // same hundredth
    EXPECT_EQ (zelmora::ui::shadowCacheSize(), size);
    // The radius counts in hundredths: 12.004 is still 1200, but 12.01 is 1201 and gets its own
    // entry. One step of alpha or one pixel of height does so too.
    EXPECT_NE (&getCachedShadowImage (100, 50, colour, 8, 12.01f), &first);
    EXPECT_NE (&getCachedShadowImage (100, 50, colour.withAlpha ((juce::uint8) 0x41), 8, 12.0f), &first);
    EXPECT_NE (&getCachedShadowImage (100, 51, colour, 8, 12.0f), &first);

    struct Case
    {
        int w, h, blur, imageW, imageH;
    };
    const Case cases[] = {
        { 40, 20, 0, 60, 40 },    // blur raised to 2: margin 10
        { 40, 20, 1, 60, 40 },
        { 0, 0, 4, 29, 29 },      // size raised to 1, margin 14
        { 10, 10, 300, 1222, 1222 }, // margin 2B + 6 with B above 254
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blur);
        const auto& image = getCachedShadowImage (c.w, c.h, colour, c.blur, 4.0f);
        EXPECT_EQ (image.getWidth(), c.imageW);
        EXPECT_EQ (image.getHeight(), c.imageH);
    }
    // Blur 0 is raised to 2 before the lookup, so both calls share one entry.
    EXPECT_EQ (&getCachedShadowImage (40, 20, colour, 0, 4.0f), &getCachedShadowImage (40, 20, colour, 2, 4.0f));
}

TEST (CardPainter, StackBlurSpreadsAnImpulseAsATriangle)
{
    juce::Image image (juce::Image::ARGB, 21, 1, true);
    image.setPixelAt (10, 0, juce::Colours::white);
    zelmora::ui::stackBlur (image, 3);

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int x = 0; x < 21; ++x)
    {
        const int distance = std::abs (x - 10);
        // Radius 3 gives weights 1, 2, 3, 4, 3, 2, 1 with a sum of 16. Whole-number division
        // yields 63 at the centre, then 47, 31 and 15. White has 255 in its four channels, so the
        // channel order does not matter.
        const int expected = distance <= 3 ? 255 * (4 - distance) / 16 : 0;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ (data.getPixelPointer (x, 0)[c], expected) << "x " << x << " channel " << c;
    }

    // Edges repeat: a flat image stays flat.
    juce::Image flat (juce::Image::ARGB, 9, 7, false);
    flat.clear (flat.getBounds(), juce::Colour (0x80402010));
    // Read back from the image and not taken from the constant, because premultiplied storage can
    // round a half-transparent colour. The blur window of 2 × 5 + 1 = 11 px is wider than this
    // image in both directions.
    const auto before = flat.getPixelAt (0, 0);
    zelmora::ui::stackBlur (flat, 5);
    for (auto [x, y] : { std::pair { 0, 0 }, { 8, 6 }, { 4, 3 } })
        EXPECT_EQ (flat.getPixelAt (x, y).getARGB(), before.getARGB());
}

TEST (CardPainter, ShadowsIgnoreTheCallersColourAndTheStateIsRestored)
{
    juce::Image image (juce::Image::ARGB, 600, 300, true);
    {
        juce::Graphics g (image);
        // A shadow drawn with the caller's colour would come out reddish, which the loop looks for
        // on every third pixel.
        g.setColour (juce::Colours::red);
        paintCard (g, dialogCardStyle(), { 50.0f, 40.0f, 480.0f, 180.0f });

        for (int y = 0; y < 300; y += 3)
            for (int x = 0; x < 600; x += 3)
            {
                const auto c = image.getPixelAt (x, y);
                ASSERT_FALSE (c.getRed() > c.getGreen() + 8) << x << "," << y;
            }

        g.fillAll(); // still red, over the whole image: clip and fill restored
    }
    for (auto [x, y] : { std::pair { 0, 0 }, { 599, 299 }, { 300, 150 } })
        EXPECT_EQ (image.getPixelAt (x, y).getARGB(), 0xffff0000u);
}

TEST (CardPainter, DialogCardLooks)
{
    const auto image = paintedCard (dialogCardStyle(), { 50.0f, 40.0f, 480.0f, 180.0f });

    EXPECT_EQ (image.getPixelAt (49, 100).getAlpha(), 0);          // nothing outside the card
    EXPECT_EQ (image.getPixelAt (51, 41).getAlpha(), 0) << "rounded corner";
    EXPECT_GT (image.getPixelAt (50, 100).getAlpha(), 0x40);      // outline
    // x = 290 is the middle of the card; the two points lie 5 px inside its top edge at 40 and its
    // bottom edge at 220.
    const auto top = image.getPixelAt (290, 45);
    const auto bottom = image.getPixelAt (290, 215);
    EXPECT_GT (top.getBrightness(), bottom.getBrightness());      // sheen above, shadow and shade below
    EXPECT_GT (bottom.getAlpha(), 0xd0);

    // Without shadows only fill, sheen, shade and outline are drawn.
    auto flat = dialogCardStyle();
    flat.shadow1Colour = flat.shadow1Colour.withAlpha ((juce::uint8) 0);
    flat.shadow2Colour = flat.shadow2Colour.withAlpha ((juce::uint8) 0);
    const auto size = zelmora::ui::shadowCacheSize();
    // No other card here has this size, so a shadow lookup would show up as a new cache entry.
    const auto plain = paintedCard (flat, { 50.0f, 40.0f, 333.0f, 177.0f });
    EXPECT_EQ (zelmora::ui::shadowCacheSize(), size);
    EXPECT_LT (plain.getPixelAt (200, 200).getAlpha(), image.getPixelAt (200, 200).getAlpha());

    // Empty cards still draw without trouble.
    paintedCard (dialogCardStyle(), { 10.0f, 10.0f, 0.0f, 40.0f });
    paintedCard (dialogCardStyle(), { 10.0f, 10.0f, 0.0f, 0.0f });
}
