/*
 * Checks how text is divided between the embedded Montserrat face and an installed font that steps
 * in for characters the face lacks. The tests go from single characters and runs to lines cut at a
 * width and finally to drawn pixels. What they can check depends on the fonts of the machine, so a
 * character that no installed font has leads to a skip and not to a failure.
 */
#include "ui/EmbeddedFonts.h"
#include "ui/FallbackFaces.h"
#include "ui/FallbackText.h"

#include <gtest/gtest.h>

TEST (FallbackText, RunsFollowTheEmbeddedFacesCoverage)
{
    const auto font = makeMontserratFont (18.0f);
    auto medium = getMontserratMediumTypeface();

    // Covered texts stay one run in the very font they came in.
    for (const auto* text : { "Default", "Cr\xc3\xa8me Br\xc3\xbbl\xc3\xa9" "e \xc2\xa9 4x12", "" })
    {
        // The literal above is split after \xa9 because the e would otherwise be read as another
        // digit of the hex escape. The empty text must give one run as well.
        const auto runs = zelmora::ui::splitByGlyphCoverage (juce::String::fromUTF8 (text), font);
        ASSERT_EQ (runs.size(), 1u) << text;
        EXPECT_TRUE (runs[0].font == font);
        EXPECT_EQ (runs[0].font.getTypefacePtr(), medium);
    }

    struct Case
    {
        const char* text;
        // A character of `text`, as a code point, that the medium face must not have.
        juce::juce_wchar lacking;
    };
    const Case cases[] = {
        { "\xe6\x97\xa5\xe6\x9c\xac", 0x65e5 }, // Japanese
        { "\xe4\xb8\xad\xe6\x96\x87", 0x4e2d }, // Chinese
        { "\xce\x86\xce\xbb\xcf\x86\xce\xb1", 0x386 }, // Greek with an accent
        { "ok \xe2\x9c\x93", 0x2713 }, // check mark
    };
    for (const auto& c : cases)
    {
        const auto text = juce::String::fromUTF8 (c.text);
        SCOPED_TRACE (text);
        EXPECT_FALSE (zelmora::ui::faceHasGlyph (*medium, c.lacking));

        auto fallback = zelmora::ui::findFallbackFace (c.lacking);
        // Only this case is passed over; GTEST_SKIP would end the whole test and drop the cases
        // after it.
        if (fallback == nullptr)
        {
            std::cout << "no installed font has U+" << juce::String::toHexString ((int) c.lacking) << "; skipped\n";
            continue;
        }
        EXPECT_TRUE (zelmora::ui::faceHasGlyph (*fallback, c.lacking));
        EXPECT_EQ (zelmora::ui::findFallbackFace (c.lacking), fallback) << "cached";

        juce::String joined;
        bool drawnByFallback = false;
        for (const auto& run : zelmora::ui::splitByGlyphCoverage (text, font))
        {
            joined += run.text;
            // The flag starts false, so it also fails the test when the character turns up in no
            // run.
            if (run.text.containsChar (c.lacking))
                drawnByFallback = run.font.getTypefacePtr() == fallback;
        }
        // The runs put together in order give the text back, so splitting neither loses, repeats
        // nor moves a character.
        EXPECT_EQ (joined, text);
        EXPECT_TRUE (drawnByFallback);
    }
}

TEST (FallbackText, ACharacterNoFaceHasStaysWithTheEmbeddedFace)
{
    // A private-use character: no installed font is expected to define it.
    const juce::juce_wchar nowhere = 0x10fffd;
    if (zelmora::ui::findFallbackFace (nowhere) != nullptr)
        GTEST_SKIP() << "an installed font defines U+10FFFD";
    const auto font = makeMontserratFont (18.0f);
    // If the unknown character were given a face of its own, the covered A would start a second
    // run.
    const auto runs = zelmora::ui::splitByGlyphCoverage (juce::String::charToString (nowhere) + "A", font);
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_TRUE (runs[0].font == font);
}

TEST (FallbackText, ALongMixedNameIsCutWithAnEllipsisInsideItsWidth)
{
    if (zelmora::ui::findFallbackFace (0x65e5) == nullptr)
        GTEST_SKIP() << "no installed font has Japanese glyphs (install fonts-noto-cjk to run this test)";

    const auto font = makeMontserratFont (17.0f);
    // 4 + 8 * 3 = 28 characters, in two scripts, too long for the widths tried here.
    const auto name = "Amp " + juce::String::repeatedString (juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"), 8);
    for (const auto width : { 60.0f, 100.0f, 240.0f })
    {
        SCOPED_TRACE (width);
        juce::GlyphArrangement glyphs;
        zelmora::ui::addCurtailedLineWithFallback (glyphs, font, name, 10.0f, 20.0f, width, true);
        const auto count = glyphs.getNumGlyphs();
        ASSERT_GT (count, 3);
        // The whole name with three dots would be 31 glyphs, so fewer means that at least one
        // character was dropped. More than 3 means that some of the name is left.
        EXPECT_LT (count, name.length() + 3);
        // The line starts at x = 10, so its limit is 10 + width; the 0.01 allows for float
        // rounding. The dots have to fit inside the width too.
        EXPECT_LE (glyphs.getGlyph (count - 1).getRight(), 10.0f + width + 0.01f);
        // The ellipsis is three separate full stops, not the single ellipsis character.
        for (int i = count - 3; i < count; ++i)
            EXPECT_EQ (glyphs.getGlyph (i).getCharacter(), '.');
        // Glyphs of both faces must share the baseline passed in, even where the faces differ in
        // height.
        for (int i = 0; i < count; ++i)
            EXPECT_FLOAT_EQ (glyphs.getGlyph (i).getBaselineY(), 20.0f);
    }

    // Without the ellipsis, cut at the width.
    juce::GlyphArrangement plain;
    zelmora::ui::addCurtailedLineWithFallback (plain, font, name, 0.0f, 0.0f, 100.0f, false);
    EXPECT_LE (plain.getGlyph (plain.getNumGlyphs() - 1).getRight(), 100.01f);
    EXPECT_NE (plain.getGlyph (plain.getNumGlyphs() - 1).getCharacter(), '.');
}

TEST (FallbackText, ATextTheEmbeddedFaceLacksEntirelyIsDrawnInTheFallbackFace)
{
    if (zelmora::ui::findFallbackFace (0x65e5) == nullptr)
        GTEST_SKIP() << "no installed font has Japanese glyphs (install fonts-noto-cjk to run this test)";

    // Two different names without a character of the embedded face: missing-glyph boxes would draw them alike.
    const auto draw = [] (const juce::String& text, bool curtailed)
    {
        // The image starts fully transparent, so only drawn glyphs can make two images differ.
        juce::Image image (juce::Image::ARGB, 120, 30, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (makeMontserratFont (18.0f));
        if (curtailed)
            zelmora::ui::drawTextWithFallback (g, text, juce::Rectangle<int> (0, 0, 120, 30), juce::Justification::centredLeft);
        else
        {
            juce::GlyphArrangement glyphs;
            // This function takes a baseline, here y = 22 in an image 30 high, whereas
            // drawTextWithFallback takes a rectangle.
            zelmora::ui::addLineWithFallback (glyphs, g.getCurrentFont(), text, 0.0f, 22.0f);
            glyphs.draw (g);
        }
        return image;
    };
    const auto first = juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac"), second = juce::String::fromUTF8 ("\xe5\x90\x8d\xe5\x89\x8d"); // 日本, 名前
    for (const auto curtailed : { true, false })
    {
        const auto a = draw (first, curtailed), b = draw (second, curtailed);
        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        // Both names have two characters, so missing-glyph boxes would fall on the same pixels and
        // give 0. The margin of 20 asks for clearly different shapes.
        EXPECT_GT (differing, 20) << (curtailed ? "drawTextWithFallback" : "addLineWithFallback");
    }
}
