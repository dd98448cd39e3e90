/*
 * Checks the look-and-feel classes: the palette, the mapping of font names to embedded faces,
 * knobs drawn from images, and the hover shade of buttons. The drawing tests paint into small
 * transparent images and read single pixels back, so no window is needed. The font test has to
 * install the global look first, because fonts given by name are resolved through the default
 * look.
 */
#include "ui/EmbeddedFonts.h"
#include "ui/LookAndFeels.h"
#include "ui/Palette.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The marker sits off centre at one end, so its position after drawing tells the angle of the
// image.
juce::Image knobTestImage()
{
    // 20 x 10, transparent, with an opaque red marker at the right end.
    juce::Image image (juce::Image::ARGB, 20, 10, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::red);
    g.fillRect (15, 2, 5, 6);
    return image;
}

// The limits leave room for blending and resampling at the marker's edges.
bool isRed (juce::Colour c) { return c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; }

// Gives the hitbox look a hover level that the test sets directly, without a mouse or an
// animation.
struct HoverButton : juce::TextButton, zelmora::ui::HoverLevelSource
{
    float level = 0.0f;
    float getHoverLevel() const override { return level; }
};
} // namespace

TEST (LookAndFeels, PaletteValues)
{
    EXPECT_EQ (zlmPalette::panel.getARGB(), 0xff383838u);
    EXPECT_EQ (zlmPalette::hover.getARGB(), 0xff4c4c4cu);
    EXPECT_EQ (zlmPalette::ink.getARGB(), 0xff161616u);
    EXPECT_EQ (zlmPalette::idle.getARGB(), 0xff2d2d2du);
    EXPECT_EQ (zlmPalette::alertRed.getARGB(), 0xffd90429u);
}

TEST (LookAndFeels, GlobalLookIsTheDefaultAndResolvesNamesToEmbeddedFaces)
{
    zelmora::ui::installGlobalLookAndFeel();
    auto* first = &juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_NE (dynamic_cast<ZlmGlobalLNF*> (first), nullptr);

    // Installing again must keep the same object, as pointers to the default look may already be
    // held.
    zelmora::ui::installGlobalLookAndFeel();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), first);

    // Fonts given by name only, as the framework's own widgets make them.
    EXPECT_EQ (juce::Font (15.0f).getTypefacePtr(), getMontserratMediumTypeface());
    EXPECT_EQ (juce::Font ("Montserrat", 15.0f, juce::Font::bold).getTypefacePtr(), getMontserratBoldTypeface());
    EXPECT_EQ (makeMontserratFont (15.0f).boldened().getTypefacePtr(), getMontserratBoldTypeface());
    EXPECT_EQ (juce::Font ("Jost", 15.0f, juce::Font::plain).getTypefacePtr(), getJostBlackTypeface());

    ZlmDialogLookAndFeel dialogLook;
    PlumoLookAndFeel plumo;
    // A family that is not embedded falls back to the medium face instead of being looked up on
    // the system.
    for (juce::LookAndFeel* look : { static_cast<juce::LookAndFeel*> (&dialogLook), static_cast<juce::LookAndFeel*> (&plumo) })
        EXPECT_EQ (look->getTypefaceForFont (juce::Font ("Arial", 12.0f, juce::Font::plain)), getMontserratMediumTypeface());

    EXPECT_EQ (dialogLook.findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xff4c4c4cu);
}

TEST (LookAndFeels, ImageKnobTurnsFromStartToEndAngle)
{
    PlumoLookAndFeel look;
    look.knobImages["white"] = knobTestImage();

    juce::Slider slider;
    slider.setSize (40, 40);
    slider.getProperties().set ("knob_type", "white");

    struct Case
    {
        float pos;
        juce::Point<int> marker, elsewhere;
    };
    // Start angle 0, end angle a quarter turn: the marker sits at the right, then at the bottom.
    const Case cases[] = { { 0.0f, { 36, 20 }, { 20, 36 } }, { 1.0f, { 20, 36 }, { 36, 20 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pos);
        juce::Image canvas (juce::Image::ARGB, 40, 40, true);
        {
            juce::Graphics g (canvas);
            g.setColour (juce::Colours::blue); // must not tint the image
            // The rectangle passed in is deliberately small and off centre. The expected pixels
            // lie outside it, so the knob has to follow the slider's own 40 x 40 bounds.
            look.drawRotarySlider (g, 5, 5, 10, 10, c.pos, 0.0f, juce::MathConstants<float>::halfPi, slider);
        }
        EXPECT_TRUE (isRed (canvas.getPixelAt (c.marker.x, c.marker.y)));
        EXPECT_FALSE (isRed (canvas.getPixelAt (c.elsewhere.x, c.elsewhere.y)));
    }
}

// Neither a name without an entry nor an entry with a null image may leave the slider blank.
TEST (LookAndFeels, UnknownKnobTypeDrawsTheDefaultKnob)
{
    PlumoLookAndFeel look;
    look.knobImages["white"] = knobTestImage();
    look.knobImages["empty"] = juce::Image();

    for (auto* type : { "", "purple", "empty" })
    {
        SCOPED_TRACE (type);
        juce::Slider slider;
        slider.setSize (40, 40);
        if (*type != 0)
            slider.getProperties().set ("knob_type", type);

        juce::Image canvas (juce::Image::ARGB, 40, 40, true);
        {
            juce::Graphics g (canvas);
            look.drawRotarySlider (g, 0, 0, 40, 40, 0.5f, 0.0f, 4.0f, slider);
        }
        int drawn = 0, red = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
            {
                drawn += canvas.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
                red += isRed (canvas.getPixelAt (x, y)) ? 1 : 0;
            }
        // At least some of the 1600 pixels must be painted, and none in red, which would mean that
        // the "white" image had been used.
        EXPECT_GT (drawn, 50);
        EXPECT_EQ (red, 0);
    }
}

TEST (LookAndFeels, EmbeddedKnobImagesDecode)
{
    PlumoLookAndFeel look;
    // Construction loads no images; they arrive only through the explicit call below.
    EXPECT_TRUE (look.knobImages.empty());
    look.loadEmbeddedKnobImages();
    for (auto* key : { "blue", "green", "yellow", "pink", "black", "white" })
    {
        SCOPED_TRACE (key);
        // Stops here when a key is missing, because the subscripts below would insert a null image
        // for it.
        ASSERT_EQ (look.knobImages.count (key), 1u);
        EXPECT_GT (look.knobImages[key].getWidth(), 0);
        EXPECT_GT (look.knobImages[key].getHeight(), 0);
    }
}

TEST (LookAndFeels, HitboxShadeFollowsTheHoverLevel)
{
    ZelmoraHitboxLNF look;
    struct Case
    {
        float level;
        bool down;
        int alpha;
    };
    // Full hover is 80 percent opaque: 1.0 gives 0.8 * 255 = 204 and 0.5 gives 102. The pressed
    // case has almost no level and must still come out clear, so being down adds no shade of its
    // own.
    const Case cases[] = { { 0.5f, false, 102 }, { 1.0f, false, 204 }, { 0.001f, true, 0 }, { 0.0f, false, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        HoverButton button;
        button.setSize (60, 30);
        button.level = c.level;
        juce::Image canvas (juce::Image::ARGB, 60, 30, true);
        {
            juce::Graphics g (canvas);
            look.drawButtonBackground (g, button, juce::Colours::red, c.down, c.down);
        }
        const auto centre = canvas.getPixelAt (30, 15);
        EXPECT_NEAR (centre.getAlpha(), c.alpha, 1);
        // A fully transparent pixel has no colour to compare. For the others the shade is a fixed
        // dark grey, not the red passed in.
        if (c.alpha > 0)
            EXPECT_TRUE (tonvik::test::closeColours (centre.withAlpha ((juce::uint8) 255), juce::Colour (0xff1c1c1c)));
        EXPECT_EQ (canvas.getPixelAt (0, 0).getAlpha(), 0); // rounded corner
    }

    // Any other button is shaded only while highlighted or down.
    juce::TextButton plain;
    plain.setSize (60, 30);
    for (bool over : { false, true })
    {
        juce::Image canvas (juce::Image::ARGB, 60, 30, true);
        {
            juce::Graphics g (canvas);
            look.drawButtonBackground (g, plain, juce::Colours::red, over, false);
        }
        EXPECT_NEAR (canvas.getPixelAt (30, 15).getAlpha(), over ? 204 : 0, 1);
    }
}
