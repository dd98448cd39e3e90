/*
 * Holds the names of the factory presets and the rules that decide which relative preset paths are
 * acceptable. Both checks normalise a copy, so a caller that goes on to use the path must
 * normalise it itself. The removal check builds on the general one and narrows it to files
 * directly inside the factory folder.
 */
#include "state/PresetPaths.h"

namespace tonvik::state
{
const std::vector<FactoryPresetEntry>& factoryPresetList()
{
    static const std::vector<FactoryPresetEntry> list = []
    {
        const char* const names[] = {
            "Agate Sludge", "Bedroom Hero", "Beryl Hammer", "Beryl Plated Crunch", "Beryl Waves",
            "Cab Ride Home", "Cab Sav", "Chicken Pickin'", "Chug Life", "Coral Reef Blues", "Default",
            "Diamond Block Party", "Diamond Gates", "Diamond Signals", "Djent Lemonade", "Fizz Buster",
            "Garage Days", "Garnet Doom", "Garnet Glow", "Garnet Tower Clean", "Indie Sparkle",
            "Jade Hour", "Lead Me On", "Load Bearing Riffs", "Mud Be Gone", "Palm Mute Paradise",
            "Small Room Big Dreams", "Stadium Sized", "Sunday Morning Clean",
            "Tight Like Skinny Jeans", "Two Cabs Are Better Than One"
        };

        std::vector<FactoryPresetEntry> entries;
        for (const auto* name : names)
        {
            const auto fileName = juce::String (juce::CharPointer_UTF8 (name)) + ".zlm";
            entries.push_back ({ fileName, "Factory/" + fileName });
        }
        return entries;
    }();
    return list;
}

void normalisePresetPath (juce::String& path)
{
    path = path.trim().replaceCharacter ('\\', '/');
    while (path.startsWithChar ('/'))
        path = path.substring (1);
    // One pass may leave a pair behind, as "a///b" first becomes "a//b", hence the loop.
    while (path.contains ("//"))
        path = path.replace ("//", "/");
}

bool isSafePresetPath (const juce::String& path)
{
    auto p = path;
    normalisePresetPath (p);
    // A bare "Default.zlm" fails for lack of a folder. The last test ignores case because "user/"
    // names the same folder on some file systems.
    return p.containsChar ('/')
        && ! p.endsWithChar ('/')
        && ! p.contains ("..")
        && ! p.containsChar (':')
        && ! p.startsWithIgnoreCase ("User/");
}

bool isRemovableFactoryPath (const juce::String& path)
{
    if (! isSafePresetPath (path))
        return false;

    auto p = path;
    normalisePresetPath (p);

    juce::StringArray parts;
    // The empty quote set keeps an apostrophe in a name an ordinary character. "Factory/Old/X.zlm"
    // splits into three parts and is refused.
    parts.addTokens (p, "/", {});
    if (parts.size() != 2 || parts[0] != "Factory")
        return false;

    const auto& name = parts[1];
    return name.endsWith (".zlm") && name.length() > 4 && ! name.startsWithChar ('~');
}
} // namespace tonvik::state
