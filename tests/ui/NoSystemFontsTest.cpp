/*
 * Paints three dialogs through a renderer that notes the typeface of each glyph, then checks that
 * each noted face is one of the four embedded ones. The dialogs have to be faded in before
 * painting, and the check compares typeface pointers rather than names.
 */
#include "DialogFixture.h"
#include "ui/ConfirmDialog.h"
#include "ui/EmbeddedFonts.h"
#include "ui/FallbackTypeface.h"
#include "ui/PresetNameDialog.h"

#include <set>

namespace
{
/** A software renderer that notes the typeface of every glyph it draws. */
class GlyphFaceRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphFaceRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        ++glyphs;
        const auto font = getFont();
        auto face = font.getTypefacePtr();
        // The text field's face: the embedded face, with faces of its own only for characters it lacks.
        if (auto* withFallback = dynamic_cast<zelmora::ui::FallbackTypeface*> (face.get()))
            face = withFallback->getPrimary();
        faces.insert (face.get());
        names.insert (font.getTypefaceName() + " / " + font.getTypefaceStyle());
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    int glyphs = 0;
    // Raw pointers used only for identity; the set does not keep the faces alive.
    std::set<juce::Typeface*> faces;
    std::set<juce::String> names;
};
} // namespace

using tonvik::test::DialogFixture;

TEST_F (DialogFixture, EveryGlyphOfTheDialogsIsDrawnInAnEmbeddedFace)
{
    // The path has no spaces to break at, so the text layout also has to cope with one very long
    // word.
    ZlmDialog::Factory::showConfirm (editor.get(), "User IRs", "CAB 1: could not read /a/very/long/path/without/spaces/"
                                     + juce::String::repeatedString ("x", 80) + ".wav", "OK", {}, {});
    ZlmDialog::Factory::showConfirm (editor.get(), "Delete Preset", "Delete it?\nThis cannot be undone.", "Delete", "Cancel", {});
    ZlmDialog::showPresetNameDialog (editor.get(), "Save Preset", "Enter a name for the new preset", "My Preset", {});
    advance (250); // faded in

    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    GlyphFaceRecorder recorder (image);
    {
        // Graphics built on the recorder sends the drawing of the editor and its children through
        // drawGlyph above.
        juce::Graphics g (recorder);
        editor->paintEntireComponent (g, true);
    }

    const std::set<juce::Typeface*> embedded { getMontserratMediumTypeface().get(), getMontserratBoldTypeface().get(),
                                               getMontserratLightTypeface().get(), getJostBlackTypeface().get() };
    // Without glyphs the loop below would have nothing to check and would pass.
    EXPECT_GT (recorder.glyphs, 100);
    for (auto* face : recorder.faces)
        EXPECT_EQ (embedded.count (face), 1u) << (face != nullptr ? face->getName() + " / " + face->getStyle() : juce::String ("null"));
    EXPECT_TRUE (recorder.faces.count (getMontserratBoldTypeface().get())); // the maker's mark
    EXPECT_TRUE (recorder.faces.count (getMontserratMediumTypeface().get()));
}
