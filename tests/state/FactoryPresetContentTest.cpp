/*
 * Parses the embedded .zlm presets once into a shared list and holds them against the parameter
 * layout of a bare test host and of the real processor. The content tests read the parsed values
 * directly: ids complete and in layout order, legal numbers, no two presets alike, and settings
 * that suit certain names. The last two tests load the files a PresetManager resolves and compare
 * the live parameters with those same parsed values. Bypass stays out of that comparison, because
 * loading a preset must leave it as it was.
 */
#include "TestParameters.h"
#include "plugin/TonvikAudioProcessor.h"
#include "resources/EmbeddedResources.h"
#include "state/ParameterTreeChecks.h"
#include "state/PresetManager.h"
#include "state/PresetPaths.h"

#include <gtest/gtest.h>

#include <map>

using namespace tonvik::state;

namespace
{
// One embedded preset. The xml is null and the values are empty when the resource could not be
// read. Values are kept in the units of the file, not normalised to 0..1, and are keyed by
// parameter id.
struct FactoryPreset
{
    juce::String name;
    std::unique_ptr<juce::XmlElement> xml;
    std::map<juce::String, double> values;
};

std::vector<FactoryPreset> loadEmbeddedPresets()
{
    std::vector<FactoryPreset> presets;
    const auto& resources = tonvik::resources::embeddedResourceSource();
    for (int i = 0; i < resources.count(); ++i)
    {
        const juce::String fileName (juce::CharPointer_UTF8 (resources.fileName (i)));
        if (! fileName.endsWith (".zlm"))
            continue;

        int size = 0;
        const auto* data = resources.find (resources.variableName (i), size);
        FactoryPreset preset;
        // Removes the four characters of the extension, so "Default.zlm" becomes "Default", the
        // form used in "Factory/Default" paths.
        preset.name = fileName.dropLastCharacters (4);
        // The raw bytes must pass the plausibility check before the parser sees them. If either
        // step fails, xml stays null.
        if (data != nullptr && isPlausibleXml (reinterpret_cast<const juce::uint8*> (data), (size_t) size))
            preset.xml = juce::parseXML (juce::String::fromUTF8 (data, size));
        if (preset.xml != nullptr)
            for (const auto* e : preset.xml->getChildWithTagNameIterator ("PARAM"))
                preset.values[e->getStringAttribute ("id")] = e->getStringAttribute ("value").getDoubleValue();
        // An unreadable preset is added as well. The count then still matches, and the
        // completeness test reports the preset by name through its null xml.
        presets.push_back (std::move (preset));
    }
    return presets;
}

// The list is built on the first call and lives until the program ends, so references into it stay
// valid across tests.
const std::vector<FactoryPreset>& embeddedPresets()
{
    static const auto presets = loadEmbeddedPresets();
    return presets;
}

// An unknown name records a failure without stopping the test and returns an empty preset. A
// following values.at() then throws, because the empty map has no such key.
const FactoryPreset& presetNamed (const juce::String& name)
{
    for (const auto& p : embeddedPresets())
        if (p.name == name)
            return p;
    // Static, so the returned reference does not dangle.
    static const FactoryPreset none;
    ADD_FAILURE() << "no preset " << name;
    return none;
}

/** Checks that every parameter of `parameters` holds the preset's value (the bypass excepted). */
void expectHoldsPreset (juce::AudioProcessorValueTreeState& parameters, const FactoryPreset& preset)
{
    for (const auto& [id, value] : preset.values)
    {
        if (id == "bypassOn")
            continue;
        auto* p = parameters.getParameter (id);
        // A fatal assertion leaves just this helper, not the calling test, so the caller goes on
        // with its next preset.
        ASSERT_NE (p, nullptr) << preset.name << ": " << id;
        // The tolerance grows with the value to allow for the trip through a normalised float:
        // 0.001 up to a size of 1, and 9 for a value of 9000.
        EXPECT_NEAR (p->convertFrom0to1 (p->getValue()), value, 1e-3 * juce::jmax (1.0, std::abs (value)))
            << preset.name << ": " << id;
    }
}
} // namespace

TEST (FactoryPresetContent, EveryPresetIsACompleteLegalParameterSet)
{
    tonvik::test::ParameterHost host;
    const auto order = tonvik::test::layoutOrder();

    juce::StringArray layoutIds;
    for (auto* parameter : host.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            layoutIds.add (withId->paramID);
    // Ties the expected order to the real layout first, since the presets are compared with that
    // same order below.
    EXPECT_EQ (layoutIds, order);

    // Without this check an empty resource list would skip the loop and let the test pass.
    ASSERT_EQ (embeddedPresets().size(), factoryPresetList().size());

    for (const auto& preset : embeddedPresets())
    {
        SCOPED_TRACE (preset.name);
        ASSERT_NE (preset.xml, nullptr);
        EXPECT_EQ (preset.xml->getTagName(), "tonvikParams");
        EXPECT_TRUE (validateStateTree (*preset.xml, host.apvts));
        EXPECT_EQ (preset.xml->getChildByName ("USER_CABS"), nullptr);

        // Ids are collected from the tree, not from the values map, because the map merges
        // duplicates and sorts its keys. The comparison therefore catches a repeated, missing,
        // extra or misplaced entry.
        juce::StringArray ids;
        for (const auto* e : preset.xml->getChildIterator())
        {
            ids.add (e->getStringAttribute ("id"));
            double v = 0.0;
            EXPECT_TRUE (parseStrictNumber (e->getStringAttribute ("value"), v)) << e->getStringAttribute ("id");
        }
        EXPECT_EQ (ids, order);
        EXPECT_EQ (preset.values.at ("bypassOn"), 0.0);

        // Normalising moves no value: each is inside its range and on its step.
        auto tree = juce::ValueTree::fromXml (*preset.xml);
        ASSERT_TRUE (normaliseStateTree (tree, host.apvts, {}));
        // Compares the normalised tree with the numbers parsed before normalising. A value clamped
        // to its range or snapped to its step by more than 1e-5 shows up here.
        for (const auto& child : tree)
            EXPECT_NEAR ((double) child["value"], preset.values.at (child["id"].toString()), 1e-5)
                << child["id"].toString();
    }
}

TEST (FactoryPresetContent, DefaultHoldsEveryDefaultAndTheOthersDiffer)
{
    tonvik::test::ParameterHost host;
    std::map<juce::String, double> defaults;
    // Default values come normalised from the parameter, so they are converted to plain units to
    // be comparable with the preset numbers.
    for (auto* p : host.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            defaults[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getDefaultValue());

    std::vector<std::map<juce::String, double>> seen;
    for (const auto& preset : embeddedPresets())
    {
        // Map equality is exact, in keys as well as numbers. The text in the Default preset must
        // parse to the very double that the converted float default widens to; no tolerance
        // applies.
        if (preset.name == "Default")
            EXPECT_EQ (preset.values, defaults);
        else
            EXPECT_NE (preset.values, defaults) << preset.name;

        // Comparing with the presets already seen covers each pair once, since the current preset
        // is added after the loop.
        for (const auto& other : seen)
            EXPECT_NE (preset.values, other) << preset.name << " repeats another preset";
        seen.push_back (preset.values);
    }
}

TEST (FactoryPresetContent, SettingsMatchTheNames)
{
    // Inclusive ranges of cab index for each gem. They follow on from each other from 1 to 25, and
    // Topaz has the single index 25.
    const std::map<juce::String, std::pair<int, int>> gems {
        { "Agate", { 1, 3 } }, { "Beryl", { 4, 6 } }, { "Coral", { 7, 9 } }, { "Diamond", { 10, 12 } },
        { "Garnet", { 13, 15 } }, { "Jade", { 16, 18 } }, { "Opal", { 19, 20 } }, { "Quartz", { 21, 22 } },
        { "Ruby", { 23, 24 } }, { "Topaz", { 25, 25 } },
    };

    for (const auto& preset : embeddedPresets())
    {
        // The first word of the name is the key: "Beryl Plated Crunch" looks up "Beryl" and must
        // use cabs 4 to 6. A name without a space is looked up whole. Names such as "Cab Sav" find
        // no gem and are skipped.
        const auto gem = gems.find (preset.name.upToFirstOccurrenceOf (" ", false, false));
        if (gem == gems.end())
            continue;
        const auto [lo, hi] = gem->second;
        for (const auto* cab : { "cab1", "cab2" })
        {
            const juce::String c (cab);
            // A cab that is switched off may hold any index, as it does not have to match the
            // name.
            if (preset.values.at (c + "On") > 0.5)
            {
                const auto index = preset.values.at (c + "Index");
                EXPECT_TRUE (index >= lo && index <= hi) << preset.name << ": " << c << " is cab " << index;
            }
        }
    }

    const auto& mud = presetNamed ("Mud Be Gone").values;
    EXPECT_EQ (mud.at ("unmudOn"), 1.0);
    EXPECT_EQ (mud.at ("cabEqBypass"), 0.0);
    EXPECT_GT (mud.at ("cabEqHPF"), 80.0);

    const auto& stadium = presetNamed ("Stadium Sized").values;
    EXPECT_GE (stadium.at ("shortRoomMix"), 0.5);
    EXPECT_GE (stadium.at ("size"), 70.0);

    const auto& twoCabs = presetNamed ("Two Cabs Are Better Than One").values;
    // A switch that is on holds 1, so a sum of 2 needs both cabs on.
    EXPECT_EQ (twoCabs.at ("cab1On") + twoCabs.at ("cab2On"), 2.0);
    // Maps a cab index back to its gem, for example 5 to "Beryl" and 8 to "Coral". An index
    // outside the ranges gives an empty string, so two such cabs count as equal and fail the
    // comparison below.
    const auto gemOf = [&gems] (double index)
    {
        for (const auto& [gem, range] : gems)
            if (index >= range.first && index <= range.second)
                return gem;
        return juce::String();
    };
    EXPECT_NE (gemOf (twoCabs.at ("cab1Index")), gemOf (twoCabs.at ("cab2Index")));
    EXPECT_GT (twoCabs.at ("cabBlend"), 0.2);
    EXPECT_LT (twoCabs.at ("cabBlend"), 0.8);
    // The sum lets either cab carry the delay. It must be above zero, yet no more than 0.5 in
    // total.
    const auto delay = twoCabs.at ("cab1Delay") + twoCabs.at ("cab2Delay");
    EXPECT_GT (delay, 0.0);
    EXPECT_LE (delay, 0.5);

    const auto& djent = presetNamed ("Djent Lemonade").values;
    EXPECT_EQ (djent.at ("cabEqBypass"), 0.0);
    EXPECT_GE (djent.at ("cabEqHPF"), 100.0);
    // Either band may supply the boost, as long as the two together come out above zero.
    EXPECT_GT (djent.at ("eq2k") + djent.at ("eq4k"), 0.0);
    EXPECT_EQ (djent.at ("unmudOn"), 1.0);

    const auto& fizz = presetNamed ("Fizz Buster").values;
    EXPECT_LT (fizz.at ("cabEqLPF"), 9000.0);
    EXPECT_LT (fizz.at ("eq8k"), 0.0);
}

TEST (FactoryPresetContent, EveryPresetLoadsAndRoundTrips)
{
    tonvik::test::ParameterHost host;
    // Constructing the manager writes the factory files to disk, which the loop below then loads.
    PresetManager manager (host.apvts, "tonvikContent");

    for (const auto& preset : embeddedPresets())
    {
        SCOPED_TRACE (preset.name);
        // Bypass is switched on before each load although the presets store 0 for it. If loading
        // applied the stored value, the last check in the loop would fail.
        host.set ("bypassOn", 1.0f);
        ASSERT_TRUE (manager.loadPresetFile (manager.resolvePresetFile ("Factory/" + preset.name)));
        expectHoldsPreset (host.apvts, preset);
        EXPECT_GT (host.plain ("bypassOn"), 0.5f);
    }
}

TEST (FactoryPresetContent, EveryPresetLoadsIntoTheProcessor)
{
    TonvikAudioProcessor processor;
    // Checks the processor's own layout before its presets, so that a missing parameter is
    // reported as such and not as a wrong preset value.
    for (const auto& id : tonvik::test::layoutOrder())
        ASSERT_NE (processor.apvts.getParameter (id), nullptr) << "the processor's parameter layout lacks " << id;

    auto& manager = *processor.presetManager;
    // This has to come before the loop, because the first load there replaces the state left by
    // the constructor.
    expectHoldsPreset (processor.apvts, presetNamed ("Default")); // loaded by the constructor

    for (const auto& preset : embeddedPresets())
    {
        SCOPED_TRACE (preset.name);
        ASSERT_TRUE (manager.loadPresetFile (manager.resolvePresetFile ("Factory/" + preset.name)));
        expectHoldsPreset (processor.apvts, preset);
    }
}
