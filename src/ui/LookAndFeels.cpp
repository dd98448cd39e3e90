/*
 * Supplies embedded typefaces and custom drawing to the JUCE looks, and shares one default look
 * across the process by counting its users. A font request tries the embedded faces first and
 * JUCE's own lookup last. The first acquire creates the shared look and each acquire makes it the
 * default again; the last release detaches and deletes it. Knob drawing depends on
 * loadEmbeddedKnobImages() having filled the image map, and uses the stock JUCE knob for a type
 * without an image.
 */
#include "ui/LookAndFeels.h"

#include "resources/EmbeddedResources.h"
#include "ui/EmbeddedFonts.h"

#include <memory>

namespace
{
juce::Typeface::Ptr embeddedFaceFor (const juce::Font& font)
{
    // A face matched to the font wins; the Montserrat face stands in when there is no match.
    if (auto face = resolveEmbeddedTypeface (font))
        return face;
    return getMontserratMediumTypeface();
}
} // namespace

juce::Typeface::Ptr ZlmGlobalLNF::getTypefaceForFont (const juce::Font& font)
{
    if (auto face = embeddedFaceFor (font))
        return face;
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

ZlmDialogLookAndFeel::ZlmDialogLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour::fromString ("FF4c4c4c"));
}

void ZlmDialogLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    // The radius of 12 is the same as in drawTextEditorOutline, so the focus ring follows the
    // corners of the fill.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 12.0f);
}

void ZlmDialogLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child of the editor.
    if (! editor.hasKeyboardFocus (true))
        return;

    juce::Path outline;
    outline.addRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 12.0f);
    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

PlumoLookAndFeel::PlumoLookAndFeel()
{
    preloadEmbeddedTypefaces();
}

juce::Typeface::Ptr PlumoLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    preloadEmbeddedTypefaces();
    if (auto face = embeddedFaceFor (font))
        return face;
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

void PlumoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto type = slider.getProperties()["knob_type"].toString();
    const auto found = knobImages.find (type);
    // Covers an unknown type as well as an image that failed to decode, which has zero size. It
    // also keeps the divisions by iw and ih below from dividing by zero.
    if (found == knobImages.end() || found->second.getWidth() <= 0 || found->second.getHeight() <= 0)
    {
        juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);
        return;
    }

    const auto& image = found->second;
    const auto iw = (float) image.getWidth();
    const auto ih = (float) image.getHeight();
    const auto w = (float) slider.getWidth();
    const auto h = (float) slider.getHeight();
    // Linear between the two end angles: with -2 and 2 radians, a position of 0.75 gives 1 radian.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    // The smaller ratio keeps the proportions and fits the unrotated image in the slider. A 200 x
    // 100 image in a 60 x 60 slider gets 0.3, so it is drawn 60 x 30 and moved down by 15 to be
    // centred.
    const auto scale = juce::jmin (w / iw, h / ih);

    // The order matters: the pivot is given in image pixels, so the rotation has to come before
    // the scaling, and the centring offset is in slider pixels, so it comes last.
    const auto transform = juce::AffineTransform::rotation (angle, iw * 0.5f, ih * 0.5f)
                               .scaled (scale)
                               .translated ((w - iw * scale) * 0.5f, (h - ih * scale) * 0.5f);
    g.drawImageTransformed (image, transform, false);
}

void PlumoLookAndFeel::loadEmbeddedKnobImages()
{
    static const std::pair<const char*, const char*> knobs[] = {
        { "blue", "PLUMO_KNOB_BLUE_png" },     { "green", "PLUMO_KNOB_GREEN_png" },
        { "yellow", "PLUMO_KNOB_YELLOW_png" }, { "pink", "PLUMO_KNOB_PINK_png" },
        { "black", "PLUMO_KNOB_BLACK_png" },   { "white", "PLUMO_Knob_White_png" },
    };

    for (const auto& [key, resource] : knobs)
    {
        int size = 0;
        // A resource that is not found adds no entry, and loading again replaces the images
        // already there.
        if (const auto* data = findEmbeddedResource (resource, size); data != nullptr && size > 0)
            knobImages[key] = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }
}

void ZelmoraHitboxLNF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool isHighlighted, bool isDown)
{
    float level = 1.0f;
    // A button with its own hover level ignores isHighlighted and isDown, so its shade can still
    // fade out after the mouse has left. Other buttons get the full shade or none.
    if (auto* source = dynamic_cast<zelmora::ui::HoverLevelSource*> (&button))
    {
        level = source->getHoverLevel();
        if (level <= 0.001f)
            return;
    }
    else if (! isHighlighted && ! isDown)
    {
        return;
    }

    // The level scales the opacity: 1 gives 0.8 and 0.5 gives 0.4.
    g.setColour (juce::Colour::fromString ("FF1C1C1C").withAlpha (0.8f * level));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), 12.0f);
}

namespace
{
// The look exists exactly while users is above zero, apart from the moments inside acquire and
// release.
struct SharedGlobalLook
{
    std::unique_ptr<ZlmGlobalLNF> look;
    int users = 0;
};

/** Never destroyed: editors of several instances share it until the last one closes. */
SharedGlobalLook& sharedGlobalLook()
{
    static auto* const shared = new SharedGlobalLook();
    return *shared;
}

void makeSharedLookTheDefault()
{
    auto& shared = sharedGlobalLook();
    if (shared.look != nullptr && &juce::LookAndFeel::getDefaultLookAndFeel() != shared.look.get())
    {
        juce::LookAndFeel::setDefaultLookAndFeel (shared.look.get());
        // Typefaces cached under the previous default look would otherwise still be handed out for
        // the same fonts.
        juce::Typeface::clearTypefaceCache();
    }
}

void acquireSharedLook()
{
    auto& shared = sharedGlobalLook();
    // Only the step from 0 to 1 creates the look. The call after this block runs for later users
    // too, and puts the look back if something else has become the default.
    if (shared.users++ == 0)
    {
        preloadEmbeddedTypefaces();
        shared.look = std::make_unique<ZlmGlobalLNF>();
    }
    makeSharedLookTheDefault();
}

void releaseSharedLook()
{
    auto& shared = sharedGlobalLook();
    // The first test keeps the count from going below zero; the second leaves the look in place
    // while others use it.
    if (shared.users <= 0 || --shared.users > 0)
        return;

    // Must run before the reset, or JUCE would be left with a default look that is gone. A default
    // set by someone else is left alone.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == shared.look.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    shared.look.reset();
    juce::Typeface::clearTypefaceCache();
}
} // namespace

namespace zelmora::ui
{
void installGlobalLookAndFeel()
{
    // The static initialiser runs once and its use is never released, so from then on the count
    // stays above zero and no closing scope can delete the look.
    static const bool heldForTheProcess = (acquireSharedLook(), true);
    juce::ignoreUnused (heldForTheProcess);
    makeSharedLookTheDefault();
}

GlobalLookAndFeelScope::GlobalLookAndFeelScope()
{
    acquireSharedLook();
}

GlobalLookAndFeelScope::~GlobalLookAndFeelScope()
{
    releaseSharedLook();
}
} // namespace zelmora::ui
