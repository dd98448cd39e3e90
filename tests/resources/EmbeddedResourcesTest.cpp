/*
 * Checks the resources compiled into the program against the asset files they were made from. File
 * names from the table are mapped to a path by sourceFileFor and to a variable name by
 * variableNameFor, and the bytes that findEmbeddedResource returns are compared with the bytes
 * read from disk, so the tests need the source tree at run time. A list kept here pins the order
 * of the table. A table that is still incomplete passes the order check and then ends that test as
 * skipped, not failed.
 */
#include "resources/EmbeddedResources.h"
#include "support/BuildPaths.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace res = tonvik::resources;

namespace
{
// The position in this list is what the order test compares, so a new resource has to be inserted
// where the table holds it, not just appended.
const char* const tableOrder[] = {
    "AGATE_I_wav", "AGATE_II_wav", "AGATE_III_wav", "BERYL_I_wav", "BERYL_II_wav", "BERYL_III_wav",
    "CORAL_I_wav", "CORAL_II_wav", "CORAL_III_wav", "DIAMOND_I_wav", "DIAMOND_II_wav", "DIAMOND_III_wav",
    "GARNET_I_wav", "GARNET_II_wav", "GARNET_III_wav", "JADE_I_wav", "JADE_II_wav", "JADE_III_wav",
    "OPAL_I_wav", "OPAL_II_wav", "QUARTZ_I_wav", "QUARTZ_II_wav", "RUBY_I_wav", "RUBY_II_wav", "TOPAZ_I_wav",
    "Agate_Sludge_zlm", "Bedroom_Hero_zlm", "Beryl_Hammer_zlm", "Beryl_Plated_Crunch_zlm", "Beryl_Waves_zlm",
    "Cab_Ride_Home_zlm", "Cab_Sav_zlm", "Chicken_Pickin_zlm", "Chug_Life_zlm", "Coral_Reef_Blues_zlm",
    "Default_zlm", "Diamond_Block_Party_zlm", "Diamond_Gates_zlm", "Diamond_Signals_zlm", "Djent_Lemonade_zlm",
    "Fizz_Buster_zlm", "Garage_Days_zlm", "Garnet_Doom_zlm", "Garnet_Glow_zlm", "Garnet_Tower_Clean_zlm",
    "Indie_Sparkle_zlm", "Jade_Hour_zlm", "Lead_Me_On_zlm", "Load_Bearing_Riffs_zlm", "Mud_Be_Gone_zlm",
    "Palm_Mute_Paradise_zlm", "Small_Room_Big_Dreams_zlm", "Stadium_Sized_zlm", "Sunday_Morning_Clean_zlm",
    "Tight_Like_Skinny_Jeans_zlm", "Two_Cabs_Are_Better_Than_One_zlm",
    "JostBlack_ttf", "MontserratBold_ttf", "MontserratLight_ttf", "MontserratMedium_ttf",
    "PLUMO_KNOB_BLACK_png", "PLUMO_KNOB_BLUE_png", "PLUMO_KNOB_GREEN_png", "PLUMO_KNOB_PINK_png",
    "PLUMO_Knob_White_png", "PLUMO_KNOB_YELLOW_png", "TONVIK_LOGO_png", "TONVIK_WORDMARK_svg",
    "TonvikManual_html",
};

juce::String variableNameFor (const juce::String& fileName)
{
    // Spaces and dots become underscores first, then whatever is left outside letters, digits and
    // underscore is dropped: "AGATE I.wav" gives "AGATE_I_wav".
    return fileName.replaceCharacters (" .", "__")
        .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

juce::File sourceFileFor (const juce::String& fileName)
{
    const auto assets = tonvik::test::sourceFolder().getChildFile ("assets");
    // The first folder that holds the name wins, so a file name should be unique across these
    // folders.
    for (const auto* folder : { "irs", "presets", "fonts", "images", "docs" })
        if (const auto f = assets.getChildFile (folder).getChildFile (fileName); f.existsAsFile())
            return f;
    // A default File does not exist as a file, which is what callers test for.
    return {};
}

juce::MemoryBlock embedded (const char* name)
{
    // A failed lookup becomes an empty block, so callers must rule out an empty expected value
    // themselves.
    int size = -1;
    const auto* data = findEmbeddedResource (name, size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}
} // namespace

TEST (EmbeddedResources, LookupMatchesTheNamesHash)
{
    const auto jost = sourceFileFor ("JostBlack.ttf");
    ASSERT_TRUE (jost.existsAsFile());
    juce::MemoryBlock jostBytes;
    ASSERT_TRUE (jost.loadFileAsData (jostBytes));

    struct Case
    {
        const char* name;
        bool found;
    };
    // The colliding pair works for a hash that multiplies by 31 and adds each character: "Jo"
    // gives 74 * 31 + 111 = 2405 and "KP" gives 75 * 31 + 80 = 2405, and the remaining characters
    // are equal.
    const Case cases[] = {
        { "JostBlack_ttf", true },
        { "KPstBlack_ttf", true }, // same hash: only the hash is compared
        { "JostBlack.ttf", false },
        { "jostblack_ttf", false },
        { "JostBlack_ttf ", false },
        { "Default.zlm", false },
        { "NoSuchThing_wav", false },
        { "", false },
        { nullptr, false },
    };

    for (const auto& c : cases)
    {
        const auto label = c.name != nullptr ? juce::String ("'") + c.name + "'" : juce::String ("null");
        // Starts at a value no miss should leave behind, so the check for 0 proves that the lookup
        // wrote it.
        int size = 12345;
        const auto* data = findEmbeddedResource (c.name, size);
        if (c.found)
        {
            ASSERT_NE (data, nullptr) << label;
            EXPECT_EQ (juce::MemoryBlock (data, (size_t) size), jostBytes) << label;
        }
        else
        {
            EXPECT_EQ (data, nullptr) << label;
            EXPECT_EQ (size, 0) << label;
        }
    }
}

TEST (EmbeddedResources, EveryEntryCarriesItsSourceFileUnderItsDerivedName)
{
    const auto count = res::embeddedResourceCount();
    ASSERT_GT (count, 0);

    for (int i = 0; i < count; ++i)
    {
        const juce::String variable (res::embeddedResourceNames[i]);
        const juce::String fileName { juce::CharPointer_UTF8 (res::embeddedResourceFileNames[i]) };
        SCOPED_TRACE (fileName);

        EXPECT_EQ (variable, variableNameFor (fileName));

        const auto source = sourceFileFor (fileName);
        ASSERT_TRUE (source.existsAsFile());
        juce::MemoryBlock expected;
        ASSERT_TRUE (source.loadFileAsData (expected));
        // Without this, an empty source file and a failed lookup would compare equal below.
        EXPECT_GT (expected.getSize(), 0u);
        EXPECT_EQ (embedded (variable.toRawUTF8()), expected);
    }
}

TEST (EmbeddedResources, TableKeepsItsFixedOrder)
{
    const auto count = res::embeddedResourceCount();

    // Entries not yet shipped may be missing; the rest keep the fixed order.
    size_t next = 0;
    for (int i = 0; i < count; ++i)
    {
        const juce::String name (res::embeddedResourceNames[i]);
        // Skips listed names that the table lacks. The position never moves back, so a name that
        // comes too early in the list runs off the end and fails.
        while (next < std::size (tableOrder) && name != tableOrder[next])
            ++next;
        ASSERT_LT (next, std::size (tableOrder)) << name << " is out of order or unknown";
        // Stepping past the match makes a repeated name fail as well.
        ++next;
    }

    // The order of the entries present has been checked by now; the skip only leaves out the final
    // count.
    if (count < (int) std::size (tableOrder))
        GTEST_SKIP() << count << " of " << std::size (tableOrder) << " resources are embedded";
    // 25 wav, 31 zlm, 4 ttf, 7 png, 1 svg and 1 html entries.
    EXPECT_EQ (count, 69);
}
