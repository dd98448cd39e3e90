#include "ui/FallbackFaces.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

namespace
{
/** The glyph outline a face draws for one character. */
juce::Path outlineOfCharacter (juce::Typeface& face, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

    juce::Path outline;
    if (! glyphs.isEmpty())
        face.getOutlineForGlyph (glyphs.getFirst(), outline);
    return outline;
}

struct FaceCoverage
{
    juce::Typeface::Ptr face; // kept alive so that its address is never reused
    juce::Path missingGlyph;
    std::unordered_map<juce::juce_wchar, bool> known;
};

/** Released with the framework's other shared objects when it shuts down (a plug-in library
    that a host unloads), so that no typeface, and no FreeType with it, stays behind. */
struct FallbackCaches : private juce::DeletedAtShutdown
{
    FallbackCaches() = default;
    ~FallbackCaches() override
    {
        if (fontconfig != nullptr)
            FcConfigDestroy (fontconfig);
        clearSingletonInstance();
    }

    /** A configuration of our own, not the process's current one, which the host may use
        and which would outlive the plug-in library. Created on first use; none when the
        system's configuration cannot be read. */
    FcConfig* config()
    {
        if (! fontconfigLoaded)
        {
            fontconfigLoaded = true;
            fontconfig = FcInitLoadConfigAndFonts();
        }
        return fontconfig;
    }

    std::mutex lock;
    std::map<juce::Typeface*, FaceCoverage> coverage;
    std::unordered_map<juce::juce_wchar, juce::Typeface::Ptr> faceForCharacter;
    std::map<juce::String, juce::Typeface::Ptr> faceForFile;

private:
    FcConfig* fontconfig = nullptr;
    bool fontconfigLoaded = false;

public:
    JUCE_DECLARE_SINGLETON (FallbackCaches, false)
};

FallbackCaches& fallbackCaches()
{
    return *FallbackCaches::getInstance();
}

} // namespace

JUCE_IMPLEMENT_SINGLETON (FallbackCaches)

namespace
{
bool hasGlyphLocked (FallbackCaches& caches, juce::Typeface& face, juce::juce_wchar character)
{
    if (character < 0x20 || juce::CharacterFunctions::isWhitespace (character))
        return true;

    auto found = caches.coverage.find (&face);
    if (found == caches.coverage.end())
    {
        // No font maps this noncharacter: its outline is the face's missing-glyph box.
        FaceCoverage entry { juce::Typeface::Ptr (&face), outlineOfCharacter (face, 0xffff), {} };
        found = caches.coverage.emplace (&face, std::move (entry)).first;
    }

    auto& entry = found->second;
    if (auto known = entry.known.find (character); known != entry.known.end())
        return known->second;

    const auto has = entry.missingGlyph.isEmpty() || outlineOfCharacter (face, character) != entry.missingGlyph;
    entry.known.emplace (character, has);
    return has;
}

bool looksLikeFontFile (const void* data, size_t size)
{
    if (data == nullptr || size < 12)
        return false;
    for (auto* signature : { "\x00\x01\x00\x00", "true", "OTTO", "ttcf" })
        if (std::memcmp (data, signature, 4) == 0)
            return true;
    return false;
}

/** Outline font files that fontconfig lists as having the character, best first. */
juce::StringArray fontconfigFilesFor (FcConfig* config, juce::juce_wchar character, int maxFiles)
{
    juce::StringArray files;
    if (config == nullptr)
        return files;

    auto* pattern = FcPatternCreate();
    auto* wanted = FcCharSetCreate();
    if (pattern == nullptr || wanted == nullptr)
    {
        if (pattern != nullptr)
            FcPatternDestroy (pattern);
        if (wanted != nullptr)
            FcCharSetDestroy (wanted);
        return files;
    }

    FcCharSetAddChar (wanted, (FcChar32) character);
    FcPatternAddCharSet (pattern, FC_CHARSET, wanted);
    FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
    FcPatternAddBool (pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute (config, pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);

    FcResult result = FcResultNoMatch;
    if (auto* sorted = FcFontSort (config, pattern, FcTrue, nullptr, &result))
    {
        for (int i = 0; i < sorted->nfont && files.size() < maxFiles; ++i)
        {
            auto* font = sorted->fonts[i];
            FcCharSet* charset = nullptr;
            FcBool colour = FcFalse, outline = FcTrue;
            FcChar8* file = nullptr;
            if (FcPatternGetCharSet (font, FC_CHARSET, 0, &charset) != FcResultMatch
                || ! FcCharSetHasChar (charset, (FcChar32) character))
                continue;
            if (FcPatternGetBool (font, FC_COLOR, 0, &colour) == FcResultMatch && colour)
                continue; // bitmap colour glyphs: the renderer draws outlines only
            if (FcPatternGetBool (font, FC_OUTLINE, 0, &outline) == FcResultMatch && ! outline)
                continue;
            if (FcPatternGetString (font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
                continue;

            const auto path = juce::String::fromUTF8 (reinterpret_cast<const char*> (file));
            if (juce::File (path).hasFileExtension ("ttf;otf;ttc;otc"))
                files.addIfNotAlreadyThere (path);
        }
        FcFontSetDestroy (sorted);
    }

    FcPatternDestroy (pattern);
    FcCharSetDestroy (wanted);
    return files;
}

/** The first face of a font file; null when it cannot be read or is not a font. */
juce::Typeface::Ptr loadFaceFromFile (const juce::String& path)
{
    constexpr juce::int64 largestFontFile = 64 * 1024 * 1024;
    const juce::File file (path);
    if (! file.existsAsFile() || file.getSize() > largestFontFile)
        return {};

    const juce::MemoryMappedFile mapped (file, juce::MemoryMappedFile::readOnly);
    if (! looksLikeFontFile (mapped.getData(), mapped.getSize()))
        return {};

    // The framework copies the bytes into the face it makes.
    return juce::Typeface::createSystemTypefaceFor (mapped.getData(), mapped.getSize());
}
} // namespace

namespace zelmora::ui
{
bool faceHasGlyph (juce::Typeface& face, juce::juce_wchar character)
{
    auto& caches = fallbackCaches();
    const std::lock_guard<std::mutex> scope (caches.lock);
    return hasGlyphLocked (caches, face, character);
}

float fallbackSizeScale (juce::Typeface& primary, juce::Typeface& fallback)
{
    const auto capitalHeight = [] (juce::Typeface& face)
    {
        if (! faceHasGlyph (face, 'H'))
            return 0.0f;
        juce::Path outline;
        face.getOutlineForGlyph ('H', outline);
        return outline.getBounds().getHeight();
    };
    const auto primaryCaps = capitalHeight (primary);
    const auto fallbackCaps = capitalHeight (fallback);
    if (primaryCaps <= 0.0f || fallbackCaps <= 0.0f)
        return 1.0f;
    return juce::jlimit (0.5f, 2.0f, primaryCaps / fallbackCaps);
}

juce::Typeface::Ptr findFallbackFace (juce::juce_wchar character)
{
    auto& caches = fallbackCaches();
    const std::lock_guard<std::mutex> scope (caches.lock);

    if (auto known = caches.faceForCharacter.find (character); known != caches.faceForCharacter.end())
        return known->second;

    // Fontconfig's order: the face it prefers for this character, not the one loaded first.
    juce::Typeface::Ptr chosen;
    for (const auto& path : fontconfigFilesFor (caches.config(), character, 3))
    {
        auto known = caches.faceForFile.find (path);
        if (known == caches.faceForFile.end())
            known = caches.faceForFile.emplace (path, loadFaceFromFile (path)).first;

        if (known->second != nullptr && hasGlyphLocked (caches, *known->second, character))
        {
            chosen = known->second;
            break;
        }
    }

    caches.faceForCharacter.emplace (character, chosen);
    return chosen;
}
} // namespace zelmora::ui
