#include "EditorTestSupport.h"
#include "support/GlyphFaceRecorder.h"
#include "ui/EmbeddedFonts.h"
#include "ui/LookAndFeels.h"
#include "ui/RescaleSurface.h"

namespace
{
using tonvik::test::EditorFixture;
using tonvik::test::GlyphFaceRecorder;
using tonvik::test::pumpMessagesFor;

class EditorLook : public EditorFixture
{
protected:
    /** The real editor as the host gets it: the main editor inside its scaling wrapper. */
    TonvikAudioProcessorEditor& openThroughProcessor (std::unique_ptr<juce::AudioProcessorEditor>& holder)
    {
        holder.reset (processor->createEditor());
        auto* wrapper = dynamic_cast<zlmRescale::Editor*> (holder.get());
        EXPECT_NE (wrapper, nullptr);
        return dynamic_cast<TonvikAudioProcessorEditor&> (wrapper->getMainEditor());
    }
};

bool isEmbeddedFace (juce::Typeface* face)
{
    for (const auto& embedded : { getMontserratMediumTypeface(), getMontserratBoldTypeface(),
                                  getMontserratLightTypeface(), getJostBlackTypeface() })
        if (face == embedded.get())
            return true;
    return false;
}

/** The faces of the glyphs a tooltip and a popup-menu row draw in the given look. */
std::set<juce::Typeface*> facesOfFrameworkTexts (juce::LookAndFeel& look)
{
    juce::Image image (juce::Image::ARGB, 300, 60, true);
    GlyphFaceRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        look.drawTooltip (g, "Interface size", 200, 24);
        look.drawPopupMenuItem (g, { 0, 30, 200, 24 }, false, true, false, false, false, "Copy", {}, nullptr, nullptr);
    }
    EXPECT_GT (recorder.glyphs.size(), 10u);
    return recorder.faces;
}
} // namespace

TEST_F (EditorLook, SettingsKnobsDrawTheEmbeddedKnobImage)
{
    std::unique_ptr<juce::AudioProcessorEditor> holder;
    auto& e = openThroughProcessor (holder);
    e.setSettingsPanelOpen (true);

    for (auto* knob : { &e.pushKnob, &e.outputKnob, &e.sizeKnob })
    {
        SCOPED_TRACE (knob->getProperties()["knob_type"].toString());
        ASSERT_EQ (knob->getWidth(), 64);
        const auto image = knob->createComponentSnapshot (knob->getLocalBounds());
        int frameworkBlue = 0, whiteFace = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getAlpha() > 200 && std::abs (c.getRed() - 0x42) < 12 && std::abs (c.getGreen() - 0xa2) < 12
                    && std::abs (c.getBlue() - 0xc8) < 12)
                    ++frameworkBlue;
                const auto lightest = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
                const auto darkest = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
                if (c.getAlpha() > 240 && darkest > 200 && lightest - darkest < 12)
                    ++whiteFace; // the light grey knob face
            }
        EXPECT_EQ (frameworkBlue, 0);
        EXPECT_GT (whiteFace, 64 * 64 / 4);
    }
}

TEST_F (EditorLook, FrameworkTextsUseEmbeddedFacesWhileAnyEditorIsOpen)
{
    auto* frameworkDefault = &juce::LookAndFeel::getDefaultLookAndFeel();
    ZlmDialogLookAndFeel dialogLook; // the look of the save dialog's text field and its menu

    std::unique_ptr<juce::AudioProcessorEditor> first, second;
    auto& e = openThroughProcessor (first);
    auto* installed = &juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_NE (dynamic_cast<ZlmGlobalLNF*> (installed), nullptr);

    // A tooltip window inside the editor, as the editor makes one while the mouse is over it.
    juce::TooltipWindow tooltip (&e, 700);
    for (auto* look : { &tooltip.getLookAndFeel(), static_cast<juce::LookAndFeel*> (&dialogLook) })
        for (auto* face : facesOfFrameworkTexts (*look))
            EXPECT_TRUE (isEmbeddedFace (face)) << (face != nullptr ? face->getName() : juce::String ("null"));

    // A second instance's editor shares the look; it stays until the last one closes.
    TonvikAudioProcessor otherInstance;
    second.reset (otherInstance.createEditor());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), installed);
    first.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), installed);
    second.reset();
    pumpMessagesFor (20);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), frameworkDefault);

    // Opening again installs it again, and the names resolve to the embedded faces once more.
    auto& reopened = openThroughProcessor (first);
    EXPECT_NE (dynamic_cast<ZlmGlobalLNF*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    juce::TooltipWindow reopenedTooltip (&reopened, 700);
    for (auto* face : facesOfFrameworkTexts (reopenedTooltip.getLookAndFeel()))
        EXPECT_TRUE (isEmbeddedFace (face));
    first.reset();
}
