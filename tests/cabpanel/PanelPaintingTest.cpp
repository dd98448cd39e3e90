/*
 * Checks painting by sampling pixels of images rendered off screen, mostly against loose colour
 * thresholds. Whole-panel snapshots use scale 1, so their pixels are panel coordinates; the cached
 * background is twice that size, so coordinates are doubled there. Lever, LED and meter states are
 * written directly before each snapshot, without ticking the view.
 */
#include "PanelFixture.h"

using namespace tonvik::test;

namespace
{
juce::Image renderPanel (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    // The rows are compared as raw bytes over the first image's stride, so both images need the
    // same pixel format and row layout.
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) da.lineStride) != 0)
            return false;
    return true;
}
} // namespace

TEST_F (PanelFixture, BackgroundIsTheSameOnEveryRender)
{
    auto a = access();
    a.renderBackground();
    // JUCE images share their pixels when assigned, so a real copy is needed to keep the first
    // render apart from the second.
    const auto first = a.background().createCopy();
    a.renderBackground();
    EXPECT_EQ (first.getWidth(), 1984);
    EXPECT_EQ (first.getHeight(), 1152);
    EXPECT_TRUE (sameImages (first, a.background()));

    // The card body's pink and the caption strip sit where they belong (2x image).
    const auto body = first.getPixelAt (2 * 455, 2 * 290);
    EXPECT_GT (body.getRed(), 220);
    EXPECT_LT (body.getGreen(), 160);
    const auto strip = first.getPixelAt (2 * 300, 2 * 500);
    EXPECT_GT (strip.getGreen(), 220);
    EXPECT_EQ (first.getPixelAt (10, 10).getAlpha(), 0) << "outside the card the panel is transparent";

    // The size is unchanged, so setSize alone triggers no resized(); the direct call below is what
    // drops the cache.
    view->setSize (992, 576);
    view->resized();
    EXPECT_TRUE (a.background().isNull()) << "a resize drops the cache";
}

TEST_F (PanelFixture, LeversAndLedsShowTheSwitchStates)
{
    auto a = access();
    struct Row { bool on; float eqSwitch, eqLed; int tipY; };
    // The ball's sampling point moves up by 34 pixels, from 221 when off to 187 when on.
    for (const auto& row : { Row { false, 0.0f, 0.0f, 221 }, Row { true, 1.0f, 1.0f, 187 } })
    {
        setParameter ("cabEqBypass", row.on ? 0.0f : 1.0f);
        a.setLevels (row.eqSwitch, row.eqLed, 0.0f, 0.0f);
        const auto image = renderPanel (*view);

        // The lever's ball is light metal at its tip and the socket dark where it is not.
        const auto tip = image.getPixelAt (109, row.tipY);
        EXPECT_GT (tip.getPerceivedBrightness(), 0.45f) << (row.on ? "on" : "off");

        const auto led = image.getPixelAt (147, 204);
        if (row.on)
        {
            EXPECT_GT (led.getGreen(), 180) << "lit green lens";
            // Twenty pixels right of the LED's sampling point, more green than red shows the light
            // spilling outwards.
            EXPECT_GT (image.getPixelAt (147 + 20, 204).getGreen(), image.getPixelAt (147 + 20, 204).getRed()) << "glow";
        }
        else
        {
            EXPECT_LT (led.getGreen(), 110) << "dark green lens";
            EXPECT_GT (led.getGreen(), led.getRed());
        }
    }
}

TEST_F (PanelFixture, MeterBarAndCapsFollowTheCardState)
{
    auto a = access();
    auto& card = a.eqCard();
    card.meterDb = 12.0f;
    auto image = renderPanel (*view);
    EXPECT_GT (image.getPixelAt (879, 300).getRed(), 150) << "full-scale meter bar";
    EXPECT_LT (image.getPixelAt (879, 300).getGreen(), 120);

    card.meterDb = 0.02f; // under half a pixel
    // The earlier snapshot doesn't follow meterDb, so the panel has to be rendered again.
    image = renderPanel (*view);
    EXPECT_LT (image.getPixelAt (879, 262).getRed(), 120) << "no bar: the dark slot shows";
}
