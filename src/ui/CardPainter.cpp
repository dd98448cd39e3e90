/*
 * Paints a card from a CardStyle and keeps the blurred shadow masks it needs. paintCard clips to
 * the rounded outline, gets a mask for each shadow layer that is not fully transparent, then lays
 * fill, sheen, shade and outline over them in that order. On a cache miss the shadow is drawn as a
 * plain rounded rectangle and softened by stackBlur, which passes rows and then columns to
 * stackBlurLine. A mask has to be placed with the same shadowMargin it was made with.
 */
#include "ui/CardPainter.h"

#include <array>
#include <map>
#include <tuple>
#include <vector>

namespace
{
using ShadowKey = std::tuple<int, int, int, int, int>;

/** The blurred shadows made so far, dropped when the framework shuts down: a library that
    is unloaded with its last instance leaves none behind. */
class ShadowImageCache : private juce::DeletedAtShutdown
{
public:
    ShadowImageCache() = default;
    // Resets the static pointer, so that a later getInstance() makes a new cache instead of
    // returning the deleted one.
    ~ShadowImageCache() override { clearSingletonInstance(); }

    std::map<ShadowKey, juce::Image> images;

    JUCE_DECLARE_SINGLETON (ShadowImageCache, false)
};

JUCE_IMPLEMENT_SINGLETON (ShadowImageCache)

std::map<ShadowKey, juce::Image>& shadowCache()
{
    return ShadowImageCache::getInstance()->images;
}

// A blur of 52 gives 110 pixels. The blur spreads no further than its radius, so the image's
// border stays transparent and repeating the edges adds no colour.
int shadowMargin (int blur) { return 2 * juce::jmax (blur, 2) + 6; }

/** One line of pixels (4 bytes each, `stride` bytes apart) blurred in place. */
void stackBlurLine (juce::uint8* line, int length, int stride, int radius, std::vector<std::array<juce::uint8, 4>>& stack,
                    std::vector<std::array<juce::uint8, 4>>& source)
{
    // The window weights its pixels as a triangle: radius 2 gives 1, 2, 3, 2, 1, together 9 = 3 *
    // 3. At radius 254 a sum reaches at most 255 * 65025, which fits 32 bits.
    const int div = 2 * radius + 1;
    const juce::uint32 weight = (juce::uint32) ((radius + 1) * (radius + 1));
    const int last = length - 1;

    // Output overwrites the line while later steps still need the old pixels, hence the copy. The
    // length must be at least 1, as source[0] is read below.
    source.resize ((size_t) length);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 4; ++c)
            source[(size_t) i][(size_t) c] = line[i * stride + c];

    stack.resize ((size_t) div);
    std::array<juce::uint32, 4> sum {}, sumIn {}, sumOut {};

    // Left half and centre start as the first pixel, with weights rising from 1 to radius + 1.
    // sumOut is their unweighted total; sumIn is that of the right half, filled next.
    for (int i = 0; i <= radius; ++i)
    {
        stack[(size_t) i] = source[0];
        for (int c = 0; c < 4; ++c)
        {
            sum[(size_t) c] += source[0][(size_t) c] * (juce::uint32) (i + 1);
            sumOut[(size_t) c] += source[0][(size_t) c];
        }
    }
    for (int i = 1; i <= radius; ++i)
    {
        const auto& p = source[(size_t) juce::jmin (i, last)];
        stack[(size_t) (i + radius)] = p;
        for (int c = 0; c < 4; ++c)
        {
            sum[(size_t) c] += p[(size_t) c] * (juce::uint32) (radius + 1 - i);
            sumIn[(size_t) c] += p[(size_t) c];
        }
    }

    int stackPointer = radius;
    int next = juce::jmin (radius, last);
    for (int x = 0; x < length; ++x)
    {
        for (int c = 0; c < 4; ++c)
            line[x * stride + c] = (juce::uint8) (sum[(size_t) c] / weight);

        // Index of the oldest entry in the ring: radius 2 and stackPointer 2 give 5, which wraps
        // to 0.
        int start = stackPointer + div - radius;
        if (start >= div)
            start -= div;
        auto& leaving = stack[(size_t) start];
        for (int c = 0; c < 4; ++c)
        {
            // Moving one pixel on takes one unit of weight from the left half and the centre, so
            // subtracting sumOut replaces a full re-addition. This must happen before the oldest
            // entry leaves sumOut.
            sum[(size_t) c] -= sumOut[(size_t) c];
            sumOut[(size_t) c] -= leaving[(size_t) c];
        }

        if (next < last)
            ++next;
        // The new pixel takes the freed slot. Being in sumIn before that is added to sum, it
        // enters with weight 1.
        leaving = source[(size_t) next];
        for (int c = 0; c < 4; ++c)
        {
            sumIn[(size_t) c] += leaving[(size_t) c];
            sum[(size_t) c] += sumIn[(size_t) c];
        }

        if (++stackPointer >= div)
            stackPointer = 0;
        // The new centre loses weight from the next step on, so it changes from sumIn to sumOut.
        const auto& entering = stack[(size_t) stackPointer];
        for (int c = 0; c < 4; ++c)
        {
            sumOut[(size_t) c] += entering[(size_t) c];
            sumIn[(size_t) c] -= entering[(size_t) c];
        }
    }
}
} // namespace

namespace zelmora::ui
{
size_t shadowCacheSize() { return shadowCache().size(); }

void stackBlur (juce::Image& image, int radius)
{
    radius = juce::jlimit (1, 254, radius);
    if (! image.isValid() || image.getFormat() != juce::Image::ARGB)
        return;

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    std::vector<std::array<juce::uint8, 4>> stack, source;

    for (int y = 0; y < data.height; ++y)
        stackBlurLine (data.getLinePointer (y), data.width, data.pixelStride, radius, stack, source);
    for (int x = 0; x < data.width; ++x)
        stackBlurLine (data.getPixelPointer (x, 0), data.height, data.lineStride, radius, stack, source);
}
} // namespace zelmora::ui

const CardStyle& dialogCardStyle()
{
    static const CardStyle style = [] {
        CardStyle s;
        s.shadow1Colour = juce::Colours::black.withAlpha ((juce::uint8) 0x7a);
        s.shadow1Blur = 52;
        s.shadow1Spread = 8.0f;
        s.shadow1OffsetY = 16.0f;
        s.shadow2Colour = juce::Colours::black.withAlpha ((juce::uint8) 0x3b);
        s.shadow2Blur = 32;
        s.shadow2Spread = 4.0f;
        s.shadow2OffsetY = 5.0f;
        s.fillTop = juce::Colour (0xde0f0f12);
        s.fillBottom = juce::Colour (0xd1030305);
        s.outlineColour = juce::Colours::white.withAlpha ((juce::uint8) 0x33);
        s.sheenColour = juce::Colours::white.withAlpha ((juce::uint8) 0x1a);
        s.shadeColour = juce::Colours::black.withAlpha ((juce::uint8) 0x3d);
        s.cornerRadius = 12.0f;
        s.outlineWidth = 1.0f;
        return s;
    }();
    return style;
}

const juce::Image& getCachedShadowImage (int width, int height, juce::Colour colour, int blur, float cornerRadius)
{
    const int w = juce::jmax (width, 1);
    const int h = juce::jmax (height, 1);
    const int b = juce::jmax (blur, 2);
    // Built from the clamped values, so a blur of 0 and one of 2 share an entry; a radius of 12.0
    // is stored as 1200.
    const ShadowKey key { w, h, juce::roundToInt (cornerRadius * 100.0f), b, (int) colour.getARGB() };

    auto& cache = shadowCache();
    if (auto found = cache.find (key); found != cache.end())
        return found->second;

    const int margin = shadowMargin (b);
    juce::Image image (juce::Image::ARGB, w + 2 * margin, h + 2 * margin, true);
    if (image.isValid())
    {
        {
            juce::Graphics g (image);
            g.setColour (colour);
            g.fillRoundedRectangle ((float) margin, (float) margin, (float) w, (float) h, cornerRadius);
        }
        zelmora::ui::stackBlur (image, juce::jmin (b, 254));
    }
    // Inserting into a map does not move its other elements, so references returned earlier stay
    // valid. An invalid image is cached as well.
    return cache.emplace (key, std::move (image)).first->second;
}

void paintCard (juce::Graphics& g, const CardStyle& style, juce::Rectangle<float> bounds)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto r = style.cornerRadius;

    juce::Path card;
    card.addRoundedRectangle (x, y, w, h, r);

    juce::Graphics::ScopedSaveState saved (g);
    // Besides the shadows, this rounds off the sheen and shade, which are filled as
    // square-cornered rectangles.
    g.reduceClipRegion (card);

    const struct
    {
        juce::Colour colour;
        int blur;
        float spread, offset;
    } layers[] = { { style.shadow1Colour, style.shadow1Blur, style.shadow1Spread, style.shadow1OffsetY },
                   { style.shadow2Colour, style.shadow2Blur, style.shadow2Spread, style.shadow2OffsetY } };

    // The layer images are masks: their alpha is filled with opaque black.
    g.setColour (juce::Colours::black);
    for (const auto& layer : layers)
    {
        if (layer.colour.getAlpha() == 0)
            continue;

        // Example: a 480 by 180 card at the origin with spread 8, blur 52 and offset 16 needs a
        // 496 by 196 shape in a 716 by 416 image, drawn at -118, -102.
        const auto& image = getCachedShadowImage (juce::roundToInt (juce::jmax (w + 2.0f * layer.spread, 0.0f)),
                                                  juce::roundToInt (juce::jmax (h + 2.0f * layer.spread, 0.0f)),
                                                  layer.colour, layer.blur, r);
        const int margin = shadowMargin (layer.blur);
        if (image.isValid() && ! g.isClipEmpty())
            g.drawImageAt (image, juce::roundToInt (x - layer.spread) - margin,
                           juce::roundToInt (y - layer.spread + layer.offset) - margin, true);
    }

    g.setGradientFill (juce::ColourGradient (style.fillTop, x, y, style.fillBottom, x, y + h, false));
    g.fillPath (card);

    const auto ix = x + 1.5f, iy = y + 1.5f;
    const auto iw = juce::jmax (w - 3.0f, 0.0f), ih = juce::jmax (h - 3.0f, 0.0f);
    const auto cx = ix + iw * 0.5f;

    // At height 180 the sheen ends at 84.3 and the shade starts at 84.9. Below a height of 150 the
    // two overlap.
    const auto sheenHeight = juce::jmin (ih, 0.46f * h);
    g.setGradientFill (juce::ColourGradient (style.sheenColour, cx, iy, style.sheenColour.withAlpha (0.0f), cx, iy + sheenHeight, false));
    g.fillRect (juce::Rectangle<float> (ix, iy, iw, sheenHeight));

    const auto shadeHeight = juce::jmin (ih, 0.52f * h);
    const auto shadeTop = iy + ih - shadeHeight;
    g.setGradientFill (juce::ColourGradient (style.shadeColour.withAlpha (0.0f), cx, shadeTop, style.shadeColour, cx, shadeTop + shadeHeight, false));
    g.fillRect (juce::Rectangle<float> (ix, shadeTop, iw, shadeHeight));

    g.setColour (style.outlineColour);
    // The half pixel inset lets a 1 pixel line fill whole pixels when the bounds are whole
    // numbers.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), r, style.outlineWidth);
}
