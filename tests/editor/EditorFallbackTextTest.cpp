/*
 * Checks that names with characters the embedded face lacks are drawn with real glyphs, and that
 * Latin-1 text comes out exactly as without fallback. Components are painted into a recorder that
 * notes the face, number, position, height and colour of each glyph, and expectReadable judges
 * that recording against the name. The tests that need Japanese glyphs are skipped where no
 * installed font has them, while the Latin-1 comparison does not depend on such a font.
 */
#include "EditorTestSupport.h"
#include "cabpanel/CabSelector.h"
#include "editor/CabTestSupport.h"
#include "support/GlyphFaceRecorder.h"
#include "ui/DialogHost.h"
#include "ui/EmbeddedFonts.h"
#include "ui/FallbackFaces.h"
#include "ui/FallbackText.h"
#include "ui/FallbackTypeface.h"
#include "ui/PresetNameDialog.h"
#include "ui/ListCallout.h"
#include "editor/UserIRChooser.h"
#include "editor/UserIRDialogDriver.h"

namespace
{
using namespace tonvik::test;

// Written as UTF-8 bytes, so the text does not depend on the encoding the compiler assumes for the
// source.
const juce::String japanesePreset = juce::String::fromUTF8 ("Amp \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"); // Amp 日本語
const juce::String japaneseIR = juce::String::fromUTF8 ("\xe3\x82\xad\xe3\x83\xa3\xe3\x83\x93 4x12"); // キャビ 4x12

class EditorFallbackText : public EditorFixture
{
protected:

    // Searches depth first and tests the parent before its children. The first match wins, so the
    // caller has to start low enough to meet the right one.
    template <typename Type>
    static Type* findChild (juce::Component& parent)
    {
        if (auto* found = dynamic_cast<Type*> (&parent))
            return found;
        for (auto* child : parent.getChildren())
            if (auto* found = findChild<Type> (*child))
                return found;
        return nullptr;
    }
};

// The tests pass character codes as glyph numbers. 0xffff serves as a character the embedded face
// lacks, which yields its missing-glyph box.
juce::Path outlineOf (juce::Typeface& face, int glyph)
{
    juce::Path path;
    face.getOutlineForGlyph (glyph, path);
    return path;
}

/** Needs an installed face with Japanese glyphs. */
class EditorJapaneseText : public EditorFallbackText
{
protected:
    void SetUp() override
    {
        // One character of the preset name is probed on behalf of all the others. A skip in SetUp
        // keeps the test body from running.
        if (zelmora::ui::findFallbackFace (0x65e5) == nullptr) // 日
            GTEST_SKIP() << "no installed font has Japanese glyphs (install fonts-noto-cjk to run this test)";
    }
};

/** Every glyph is a real one: none is the embedded face's missing-glyph box, every
    character of `text` outside Latin-1 is drawn in a face other than the embedded one,
    at the size, on the baseline and in the colour of the embedded glyphs. */
void expectReadable (const std::vector<GlyphFaceRecorder::Glyph>& glyphs, const juce::String& text)
{
    auto medium = getMontserratMediumTypeface();
    const auto missingBox = outlineOf (*medium, 0xffff);
    ASSERT_FALSE (missingBox.isEmpty());

    // Counts characters, not bytes: each of the two names checked with this function has three
    // beyond Latin-1.
    int nonLatin = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        nonLatin += p.getAndAdvance() > 0xff ? 1 : 0;

    int drawnNonLatin = 0;
    // The reference: an embedded glyph of the name on the line of its first character outside Latin-1.
    const GlyphFaceRecorder::Glyph* firstOther = nullptr;
    for (const auto& glyph : glyphs)
        if (firstOther == nullptr && glyph.colour.getAlpha() > 0 && glyph.number > 0xff
            && text.containsChar ((juce::juce_wchar) glyph.number))
            firstOther = &glyph;
    // Stops here if no such character was drawn, since the search below measures from this glyph.
    ASSERT_NE (firstOther, nullptr);
    // Takes the visible embedded glyph of the name that is nearest in drawing order and within 4
    // pixels vertically, so a label elsewhere that shares a letter is not preferred. The distance
    // is a pointer difference, valid because both glyphs lie in the same vector. On a tie the
    // earlier glyph stays, and spaces do not qualify.
    const GlyphFaceRecorder::Glyph* latin = nullptr;
    for (const auto& glyph : glyphs)
        if (glyph.colour.getAlpha() > 0 && glyph.face == medium.get() && glyph.number > 0x20 && glyph.number < 0x100
            && text.containsChar ((juce::juce_wchar) glyph.number) && std::abs (glyph.y - firstOther->y) < 4.0f
            && (latin == nullptr || std::abs (&glyph - firstOther) < std::abs (latin - firstOther)))
            latin = &glyph;
    ASSERT_NE (latin, nullptr) << "the Latin part stays in the embedded face";

    for (const auto& glyph : glyphs)
    {
        if (glyph.colour.getAlpha() == 0)
            continue; // a hidden label
        // A character of the name left to the embedded face is not counted further down, so the
        // total falls short as well.
        if (glyph.face == medium.get())
        {
            EXPECT_NE (outlineOf (*glyph.face, glyph.number), missingBox) << "a box for character " << glyph.number;
            continue;
        }
        // Glyphs of other faces that are not part of the name, such as those of another label, are
        // passed over.
        if (text.containsChar ((juce::juce_wchar) glyph.number) && glyph.number > 0xff)
        {
            ++drawnNonLatin;
            // Outlines are for a font height of 1, so the recorded height scales them. A capital
            // of 0.70 at height 14 stands 9.8 tall, and a face whose capital is 0.75 matches it at
            // a height of about 13.07.
            EXPECT_FALSE (outlineOf (*glyph.face, glyph.number).isEmpty());
            // Drawn at the size of the embedded glyphs: capitals of both faces equally tall.
            EXPECT_NEAR (outlineOf (*glyph.face, 'H').getBounds().getHeight() * glyph.height,
                         outlineOf (*latin->face, 'H').getBounds().getHeight() * latin->height, 0.05f);
            EXPECT_EQ (glyph.colour, latin->colour);
            EXPECT_NEAR (glyph.y, latin->y, 0.5f) << "one baseline";
        }
    }
    // Equality also rules out a name drawn twice, so the recorded component must show it just
    // once.
    EXPECT_EQ (drawnNonLatin, nonLatin);
}
} // namespace

TEST_F (EditorJapaneseText, NamesDrawWithRealGlyphsWhereverTheyShow)
{
    // IR 1 is the selected one, so the selector shows the Japanese name as well as the menu.
    installUserIRs (*processor, 1, someUserIRs (2), 48000.0, 1, { japaneseIR, "Plain" });
    auto& e = open();
    e.presetNameButton.setButtonText (japanesePreset);
    {
        SCOPED_TRACE ("preset name");
        expectReadable (recordGlyphs (e.presetNameButton), japanesePreset);
    }

    auto* selector = findSelector (e, 1);
    ASSERT_NE (selector, nullptr);
    selector->refreshItems();
    {
        SCOPED_TRACE ("cab selector");
        expectReadable (recordGlyphs (*selector), japaneseIR);
    }

    e.showCabMenuFor (*selector);
    auto* box = dynamic_cast<juce::CallOutBox*> (e.cabMenuCallout.get());
    ASSERT_NE (box, nullptr);
    // The callout opens almost transparent and no message is pumped here to run its fade, so it is
    // made opaque by hand.
    box->setAlpha (1.0f);
    {
        SCOPED_TRACE ("cab menu");
        expectReadable (recordGlyphs (*box), japaneseIR);
    }
    e.dismissCabMenu();

    // The whole editor is recorded next, so the name button must not show the same characters:
    // three there and three in the dialog would make 6 against an expected 3. The selector's
    // Japanese name shares none of them and does not disturb the count.
    e.presetNameButton.setButtonText ("Default");
    ZlmDialog::Factory::showConfirm (&e, "Delete Preset", "Delete " + japanesePreset + "?", "Delete", "Cancel", {});
    {
        SCOPED_TRACE ("dialog");
        pumpMessagesFor (300); // faded in
        expectReadable (recordGlyphs (e), japanesePreset);
    }
}

TEST_F (EditorJapaneseText, ANameTypedInTheSaveDialogsFieldShows)
{
    auto& e = open();
    ZlmDialog::showPresetNameDialog (&e, "Save Preset", "Enter a name for the new preset", japanesePreset, {});
    pumpMessagesFor (300); // faded in
    auto* field = findChild<juce::TextEditor> (e);
    ASSERT_NE (field, nullptr);
    ASSERT_EQ (field->getText(), japanesePreset);

    auto medium = getMontserratMediumTypeface();
    const auto missingBox = outlineOf (*medium, 0xffff);
    int japanese = 0;
    for (const auto& glyph : recordGlyphs (*field))
    {
        // Outlines are compared instead of face pointers, so a field that draws through a combined
        // face of its own still passes when the letter shapes are the embedded ones.
        const auto outline = outlineOf (*glyph.face, glyph.number);
        EXPECT_FALSE (outline.isEmpty()) << glyph.number;
        EXPECT_NE (outline, missingBox) << "a box for character " << glyph.number;
        if (glyph.number > 0xff)
            ++japanese;
        else
            EXPECT_EQ (outline, outlineOf (*medium, glyph.number)) << "Latin letters in the embedded face";
    }
    // The preset name has three such characters; fewer would mean that one was left out.
    EXPECT_EQ (japanese, 3);
}

TEST_F (EditorFallbackText, Latin1TextDrawsTheSameGlyphsAsBefore)
{
    auto& e = open();
    // The literal is split before the final e because the hex escape would otherwise take that
    // letter in as another digit. The third name overflows the 180 pixels, so text shortened with
    // an ellipsis is compared too.
    const juce::String names[] = { "Default", juce::String::fromUTF8 ("Cr\xc3\xa8me Br\xc3\xbbl\xc3\xa9" "e 4x12 \xc2\xa9"),
                                   "A name far too long to fit in the width it is given here" };
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto font = makeMontserratFont17();
        const juce::Rectangle<float> area (1.0f, 0.0f, 180.0f, 32.0f);

        // Both ways draw into an equal image with the same font, area and ellipsis setting, so the
        // drawing call is the only difference.
        const auto record = [&] (bool withFallback)
        {
            juce::Image image (juce::Image::ARGB, 200, 40, true);
            GlyphFaceRecorder recorder (image);
            juce::Graphics g (recorder);
            g.setFont (font);
            if (withFallback)
                zelmora::ui::drawTextWithFallback (g, name, area, juce::Justification::centred, true);
            else
                g.drawText (name, area, juce::Justification::centred, true);
            return recorder.glyphs;
        };
        const auto before = record (false);
        const auto after = record (true);
        // Has to hold before the loop, which indexes both lists by the length of the first.
        ASSERT_EQ (after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
        {
            EXPECT_EQ (after[i].face, before[i].face);
            EXPECT_EQ (after[i].number, before[i].number);
            // Positions are compared exactly and without a tolerance, as the fallback must not
            // shift Latin-1 text at all.
            EXPECT_EQ (after[i].x, before[i].x);
            EXPECT_EQ (after[i].y, before[i].y);
        }

        // The text field's face measures and places them as the embedded face does.
        juce::Array<int> plainGlyphs, fieldGlyphs;
        juce::Array<float> plainOffsets, fieldOffsets;
        font.getTypefacePtr()->getGlyphPositions (name, plainGlyphs, plainOffsets);
        zelmora::ui::withFallbackFaces (font).getTypefacePtr()->getGlyphPositions (name, fieldGlyphs, fieldOffsets);
        EXPECT_EQ (fieldGlyphs, plainGlyphs);
        EXPECT_EQ (fieldOffsets, plainOffsets);

        // The real preset name button draws every glyph in the embedded face.
        e.presetNameButton.setButtonText (name);
        for (const auto& glyph : recordGlyphs (e.presetNameButton))
            EXPECT_EQ (glyph.face, getMontserratMediumTypeface().get());
    }
}

namespace
{
/** A browser row drawn by the look, as pixels. */
juce::Image drawChooserRow (juce::LookAndFeel& look, juce::DirectoryContentsDisplayComponent& list, const juce::String& name)
{
    juce::Image image (juce::Image::ARGB, 300, 22, true);
    juce::Graphics g (image);
    // Everything except the name is fixed: a directory row, not selected, at index 0. A difference
    // between two images therefore comes from the name.
    look.drawFileBrowserRow (g, 300, 22, juce::File(), name, nullptr, {}, {}, true, false, 0, list);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Walks the size of the first image, so both must be equally large; the rows compared here are
    // 300 by 22.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST_F (EditorJapaneseText, TheUserIRChooserDrawsJapaneseFolderNames)
{
    const auto folderName = juce::String::fromUTF8 ("\xe3\x82\xb8\xe3\x83\xa3\xe3\x83\x91\xe3\x83\xb3\xe3\x83\xbb"
                                                    "\xe3\x82\xad\xe3\x83\xa3\xe3\x83\x93\xe3\x83\x8d\xe3\x83\x83\xe3\x83\x88"); // ジャパン・キャビネット
    const auto root = juce::File::createTempFile ("chooser-names");
    const auto folder = root.getChildFile (folderName);
    // This also creates root, which so far is only an unused file name.
    ASSERT_TRUE (folder.createDirectory().wasOk());

    auto& e = open();
    e.openUserCabPicker (1);
    UserIRDialogDriver driver;
    ASSERT_TRUE (driver.waitForDialog());
    auto* dialog = tonvik::ui::findOpenChooserDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (&dialog->getLookAndFeel(), static_cast<juce::LookAndFeel*> (&e.userIrChooserLook));
    ASSERT_TRUE (driver.browseTo (folder));
    // The browser has to be back in the parent, because the folder is then selected as an item
    // there.
    ASSERT_TRUE (driver.browseTo (root));
    ASSERT_TRUE (driver.select ({ folder }));

    auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    auto& look = browser->getLookAndFeel();

    // The path box, its menu, the file name box and the labels draw in faces that have the characters.
    auto* pathBox = findChild<juce::ComboBox> (*browser);
    auto* nameBox = findChild<juce::TextEditor> (*browser);
    ASSERT_NE (pathBox, nullptr);
    ASSERT_NE (nameBox, nullptr);
    EXPECT_TRUE (nameBox->getText().contains (folderName)) << nameBox->getText();
    juce::Label label;
    const auto missingBox = outlineOf (*getMontserratMediumTypeface(), 0xffff);
    // Makes sixteen checks, four fonts by four characters of the folder name. An empty outline and
    // the embedded face's box both count as missing.
    for (auto font : { look.getComboBoxFont (*pathBox), look.getPopupMenuFont(), look.getLabelFont (label), nameBox->getFont() })
        for (auto c : { 0x30b8, 0x30e3, 0x30fb, 0x30c8 }) // ジ ャ ・ ト
        {
            const auto outline = outlineOf (*font.getTypefacePtr(), c);
            EXPECT_FALSE (outline.isEmpty() || outline == missingBox) << font.getTypefaceName() << " " << c;
        }

    // A row draws the characters themselves: two different names of the same length differ,
    // where missing-glyph boxes would be alike.
    auto* list = browser->getDisplayComponent();
    // Has eleven characters like the folder name, so two rows of identical boxes would come out
    // the same and fail the check.
    const auto other = juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\x90\x8d\xe5\x89\x8d"
                                               "\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82\xe3\x81\xaf\xe3\x81\x84"); // 日本語の名前です。はい
    EXPECT_FALSE (samePixels (drawChooserRow (look, *list, folderName), drawChooserRow (look, *list, other)));

    driver.press ("Cancel");
    // The chooser should be gone before the folders are deleted, since its browser still lists
    // them.
    pumpMessagesUntil ([&] { return e.userIrChooser == nullptr; });
    root.deleteRecursively();
}
