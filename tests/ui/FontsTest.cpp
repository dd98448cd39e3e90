/*
 * Checks that the font makers carry their embedded typefaces, that other names and styles resolve
 * to an embedded face, and that unusable font data gives no typeface. Typefaces are compared by
 * pointer, so a second copy of the same face would fail. Damaged data reaches the loader through a
 * ResourceSource built in memory in place of the embedded resources. One test installs the global
 * look-and-feel and does not take it back, so tests that run later in the same process see it too.
 */
#include "ui/EmbeddedFonts.h"
#include "ui/LookAndFeels.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using tonvik::resources::ResourceSource;

// Builds a source over `entries`. The lambdas share the table through a shared_ptr, so the name
// and data pointers they hand out stay valid for as long as a copy of one of them lives, even
// after this function returns.
ResourceSource sourceWith (std::vector<std::pair<juce::String, juce::MemoryBlock>> entries)
{
    auto table = std::make_shared<std::vector<std::pair<juce::String, juce::MemoryBlock>>> (std::move (entries));
    ResourceSource source;
    source.count = [table] { return (int) table->size(); };
    // The index is not checked, so it has to lie between 0 and count() - 1.
    source.variableName = [table] (int i) { return (*table)[(size_t) i].first.toRawUTF8(); };
    source.fileName = source.variableName;
    source.find = [table] (const char* name, int& size) -> const char* {
        for (auto& [key, bytes] : *table)
            if (key == name)
            {
                size = (int) bytes.getSize();
                return static_cast<const char*> (bytes.getData());
            }
        // A miss sets the size as well, so the caller is not left with an old value.
        size = 0;
        return nullptr;
    };
    return source;
}

// Copies an embedded resource so that a test can offer the real bytes under another name. An
// unknown name gives an empty block.
juce::MemoryBlock embeddedBytes (const char* name)
{
    int size = 0;
    const char* data = findEmbeddedResource (name, size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}
} // namespace

TEST (EmbeddedFonts, EveryMakerCarriesItsEmbeddedFace)
{
    struct Case
    {
        const char* label;
        std::function<juce::Font()> make;
        juce::Typeface::Ptr face;
        const char* family;
        const char* style;
        float height;
    };

    const Case cases[] = {
        { "Montserrat 15", [] { return makeMontserratFont (15.0f); }, getMontserratMediumTypeface(), "Montserrat", "Medium", 15.0f },
        { "Montserrat Bold 16", [] { return makeMontserratBoldFont (16.0f); }, getMontserratBoldTypeface(), "Montserrat", "Bold", 16.0f },
        { "Jost 18", [] { return makeJostFont (18.0f); }, getJostBlackTypeface(), "Jost", "Black", 18.0f },
        { "Light 16", [] { return makeMontserratLightFont16(); }, getMontserratLightTypeface(), "Montserrat", "Light", 16.0f },
        { "Bold 18", [] { return makeMontserratBoldFont18(); }, getMontserratBoldTypeface(), "Montserrat", "Bold", 18.0f },
        { "Montserrat 17", [] { return makeMontserratFont17(); }, getMontserratMediumTypeface(), "Montserrat", "Medium", 17.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ASSERT_NE (c.face, nullptr);
        // The font is made twice because a maker may build it on the first call and reuse it
        // later; both must carry the same face.
        const auto first = c.make();
        const auto second = c.make();
        EXPECT_EQ (first.getTypefacePtr(), c.face);
        EXPECT_EQ (second.getTypefacePtr(), c.face);
        EXPECT_EQ (first.getTypefaceName(), c.family);
        EXPECT_EQ (first.getTypefaceStyle(), c.style);
        EXPECT_FLOAT_EQ (first.getHeight(), c.height);
        // A font with a changed height must keep its typeface and not fall back to a lookup by
        // name.
        EXPECT_EQ (first.withHeight (30.0f).getTypefacePtr(), c.face);
    }

    // Without these checks the table would still pass on pointers if two getters returned the same
    // face.
    EXPECT_NE (getMontserratMediumTypeface(), getMontserratLightTypeface());
    EXPECT_NE (getMontserratMediumTypeface(), getMontserratBoldTypeface());
}

TEST (EmbeddedFonts, ResolverMapsNamesAndStylesToEmbeddedFaces)
{
    struct Case
    {
        juce::String name, style;
        juce::Typeface::Ptr expected;
    };

    const auto medium = getMontserratMediumTypeface();
    const auto light = getMontserratLightTypeface();
    const auto bold = getMontserratBoldTypeface();
    const auto jost = getJostBlackTypeface();

    // The rows fix the rules. Light is chosen by the name, so "Montserrat" with style "Light"
    // stays medium. Bold must be a word of its own: "Semi Bold" and "bold italic" count, "Bolder"
    // and "ExtraBold" do not. Case does not matter. Jost needs more than its word in the name, as
    // "Jost Montserrat" gives medium, and an unknown family gives medium even when bold.
    const Case cases[] = {
        { "MONTSERRAT LIGHT", "Regular", light },
        { "Montserrat", "Light", medium },
        { "Montserrat", "Semi Bold", bold },
        { "Montserrat", "Bold", bold },
        { "Montserrat", "bold italic", bold },
        { "Montserrat", "Bolder", medium },
        { "Montserrat", "ExtraBold", medium },
        { "Montserrat", "Regular", medium },
        { "Jost Montserrat", "Regular", medium },
        { "jost", "Bold", jost },
        { juce::Font::getDefaultSansSerifFontName(), "Regular", medium },
        { "DejaVu Sans", "Bold", medium },
        { "", "", medium },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.name + " / " + c.style).toStdString());
        juce::Font font (c.name, c.style, 14.0f);
        EXPECT_EQ (resolveEmbeddedTypeface (font), c.expected);
    }
}

TEST (EmbeddedFonts, BadOrMissingFontDataLeavesTheHolderNull)
{
    juce::MemoryBlock zeros (64, true);
    // 36 is the length of the text without its closing zero.
    juce::MemoryBlock text ("this is not a font at all, only text", 36);
    // The signature is one that looksLikeFontData accepts, but 4 bytes are too few for a font
    // header.
    juce::MemoryBlock truncatedHeader ("true", 4);
    const auto real = embeddedBytes ("MontserratMedium_ttf");
    // embeddedBytes gives an empty block for an unknown name, and "real" would then be just
    // another bad entry.
    ASSERT_GT (real.getSize(), 1000u);

    const auto source = sourceWith ({ { "zeros", zeros }, { "text", text }, { "short", truncatedHeader },
                                      { "empty", juce::MemoryBlock() }, { "real", real } });

    // The last two names are not in the table. MontserratMedium_ttf does exist among the embedded
    // resources, so it would give a face if the loader looked beyond the source it was given.
    for (auto* name : { "zeros", "text", "short", "empty", "missing", "MontserratMedium_ttf" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (zelmora::ui::createTypefaceFromResource (source, name), nullptr);
    }

    const auto fromReal = zelmora::ui::createTypefaceFromResource (source, "real");
    ASSERT_NE (fromReal, nullptr);
    EXPECT_EQ (fromReal->getName(), "Montserrat");

    EXPECT_EQ (zelmora::ui::createTypefaceFromResource (ResourceSource {}, "real"), nullptr);
}

TEST (EmbeddedFonts, AFontWithoutItsFaceStillDrawsInAnEmbeddedFace)
{
    // Has to come before the fonts are asked for their typeface, because JUCE looks up a font
    // without one through the default look-and-feel.
    zelmora::ui::installGlobalLookAndFeel();

    struct Case
    {
        juce::String name;
        bool bold;
        juce::Typeface::Ptr expected;
    };
    const Case cases[] = {
        { "Montserrat", false, getMontserratMediumTypeface() },
        { "Montserrat", true, getMontserratBoldTypeface() },
        { "Montserrat Light", false, getMontserratLightTypeface() },
        { "Jost", false, getJostBlackTypeface() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        // The null face plays the part of one that failed to load, so the font carries only its
        // name, height and weight.
        const auto font = zelmora::ui::makeFontWithFace (nullptr, c.name, 15.0f, c.bold);
        EXPECT_EQ (font.getTypefaceName(), c.name);
        EXPECT_FLOAT_EQ (font.getHeight(), 15.0f);
        EXPECT_EQ (font.getTypefacePtr(), c.expected);

        // Nothing is compared here; drawing only has to get through with a typeface that was
        // looked up by name.
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        g.setFont (font);
        g.setColour (juce::Colours::white);
        g.drawText ("Tonvik", 0, 0, 200, 40, juce::Justification::centred);
    }
}

TEST (EmbeddedFonts, FontDataSignatures)
{
    struct Case
    {
        const char* bytes;
        // Given apart from the bytes because some signatures contain zeros, which would end a C
        // string early.
        size_t size;
        bool font;
    };
    // The size counts as much as the signature: a correct signature of 4 bytes is refused, and so
    // is "OTTO" with size 0, although the pointer leads to data.
    const Case cases[] = {
        { "\x00\x01\x00\x00........", 12, true },
        { "true........", 12, true },
        { "OTTO........", 12, true },
        { "wOFF........", 12, false },
        { "\x00\x01\x00\x00", 4, false },
        { "OTTO........", 0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (zelmora::ui::looksLikeFontData (c.bytes, c.size), c.font) << c.bytes;
    // The pointer has to be tested before any byte is read, whatever the size says.
    EXPECT_FALSE (zelmora::ui::looksLikeFontData (nullptr, 100));
}
