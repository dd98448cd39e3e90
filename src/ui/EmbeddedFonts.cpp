/*
 * Turns embedded font resources into typefaces and hands out fonts that use them.
 * createTypefaceFromResource looks up the bytes and checks their signature before the framework
 * parses them; EmbeddedTypefaceHolder keeps the four results, and the make functions wrap one in a
 * font of the wanted height. A face that could not be created stays null, and makeFontWithFace
 * then asks for a font by name. resolveEmbeddedTypeface goes the other way, from a font's name and
 * style to an embedded face.
 */
#include "ui/EmbeddedFonts.h"

#include <cstring>

namespace zelmora::ui
{
bool looksLikeFontData (const void* data, size_t size) noexcept
{
    if (data == nullptr || size < 12)
        return false;

    static const char* const signatures[] = { "\x00\x01\x00\x00", "true", "OTTO" };
    // Compares a fixed four bytes, since the first signature contains zero bytes and would end
    // early as a C string.
    for (auto* signature : signatures)
        if (std::memcmp (data, signature, 4) == 0)
            return true;
    return false;
}

juce::Typeface::Ptr createTypefaceFromResource (const tonvik::resources::ResourceSource& source,
                                                const char* variableName)
{
    if (! source.find)
        return {};

    // Starting at 0 makes a lookup that leaves the size untouched count as not found.
    int size = 0;
    const char* data = source.find (variableName, size);
    if (size <= 0 || ! looksLikeFontData (data, (size_t) size))
        return {};

    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

juce::Font makeFontWithFace (juce::Typeface::Ptr face, const juce::String& name, float height, bool bold)
{
    // With a face present, name and bold have no effect: the weight is that of the face itself.
    if (face != nullptr)
        return juce::Font (face).withHeight (height);

    return juce::Font (name, height, bold ? juce::Font::bold : juce::Font::plain);
}

bool styleNamesBold (const juce::String& style)
{
    const auto lower = style.toLowerCase();
    // Accepts "bold" only as a separate word: "Bold Italic" and "Semi Bold" match, "SemiBold" does
    // not. The search goes on after a rejected hit, so "DemiBold Bold" matches at its second one.
    for (int at = lower.indexOf ("bold"); at >= 0; at = lower.indexOf (at + 1, "bold"))
    {
        const bool letterBefore = at > 0 && juce::CharacterFunctions::isLetterOrDigit (lower[at - 1]);
        const bool letterAfter = at + 4 < lower.length() && juce::CharacterFunctions::isLetterOrDigit (lower[at + 4]);
        if (! letterBefore && ! letterAfter)
            return true;
    }
    return false;
}
} // namespace zelmora::ui

namespace
{
/** The embedded typefaces, created together on first use and released when the framework
    shuts down: a library that is unloaded with its last instance leaves no faces, and so no
    FreeType, behind. A font that still uses a face keeps it alive by its own reference. */
class EmbeddedTypefaceHolder : private juce::DeletedAtShutdown
{
public:
    EmbeddedTypefaceHolder() = default;
    // Without this the static pointer would still refer to the deleted holder, and the getters
    // below would read freed faces.
    ~EmbeddedTypefaceHolder() override { clearSingletonInstance(); }

    // These are set once, when the holder is constructed. A resource that fails to load therefore
    // stays null for the holder's lifetime and is not looked up again by later calls.
    const juce::Typeface::Ptr medium { create ("MontserratMedium_ttf") };
    const juce::Typeface::Ptr light { create ("MontserratLight_ttf") };
    const juce::Typeface::Ptr bold { create ("MontserratBold_ttf") };
    const juce::Typeface::Ptr jostBlack { create ("JostBlack_ttf") };

    JUCE_DECLARE_SINGLETON (EmbeddedTypefaceHolder, false)

private:
    static juce::Typeface::Ptr create (const char* variableName)
    {
        return zelmora::ui::createTypefaceFromResource (tonvik::resources::embeddedResourceSource(), variableName);
    }
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaceHolder)
} // namespace

juce::Typeface::Ptr getMontserratMediumTypeface()
{
    return EmbeddedTypefaceHolder::getInstance()->medium;
}

juce::Typeface::Ptr getMontserratLightTypeface()
{
    return EmbeddedTypefaceHolder::getInstance()->light;
}

juce::Typeface::Ptr getMontserratBoldTypeface()
{
    return EmbeddedTypefaceHolder::getInstance()->bold;
}

juce::Typeface::Ptr getJostBlackTypeface()
{
    return EmbeddedTypefaceHolder::getInstance()->jostBlack;
}

void preloadEmbeddedTypefaces()
{
    // The first getter already creates the holder and with it all four faces; the others then just
    // read a member.
    getMontserratMediumTypeface();
    getMontserratLightTypeface();
    getMontserratBoldTypeface();
    getJostBlackTypeface();
}

juce::Font makeMontserratFont (float height)
{
    preloadEmbeddedTypefaces();
    return zelmora::ui::makeFontWithFace (getMontserratMediumTypeface(), "Montserrat", height, false);
}

juce::Font makeMontserratBoldFont (float height)
{
    preloadEmbeddedTypefaces();
    return zelmora::ui::makeFontWithFace (getMontserratBoldTypeface(), "Montserrat", height, true);
}

juce::Font makeJostFont (float height)
{
    preloadEmbeddedTypefaces();
    return zelmora::ui::makeFontWithFace (getJostBlackTypeface(), "Jost", height, false);
}

juce::Font makeMontserratLightFont16()
{
    preloadEmbeddedTypefaces();
    return zelmora::ui::makeFontWithFace (getMontserratLightTypeface(), "Montserrat Light", 16.0f, false);
}

juce::Font makeMontserratBoldFont18()
{
    return makeMontserratBoldFont (18.0f);
}

juce::Font makeMontserratFont17()
{
    return makeMontserratFont (17.0f);
}

juce::Typeface::Ptr resolveEmbeddedTypeface (const juce::Font& font)
{
    preloadEmbeddedTypefaces();
    const auto name = font.getTypefaceName();

    if (name.containsIgnoreCase ("montserrat"))
    {
        // Light is tested before the style, so a font named "Montserrat Light" gets the light face
        // even when its style says bold.
        if (name.containsIgnoreCase ("light"))
            return getMontserratLightTypeface();
        if (zelmora::ui::styleNamesBold (font.getTypefaceStyle()))
            return getMontserratBoldTypeface();
        return getMontserratMediumTypeface();
    }

    if (name.containsIgnoreCase ("jost"))
        return getJostBlackTypeface();

    // Unrelated font names also end up with the medium face, so the result is null only if the
    // chosen face failed to load.
    return getMontserratMediumTypeface();
}
