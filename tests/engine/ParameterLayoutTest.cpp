/*
 * Checks the parameters that a host sees against one table, contract, which lists their ids,
 * names, kinds, ranges, defaults and groups in host order. Two tests walk a full processor beside
 * that table, one through the flat list and one through the group tree, so a parameter added,
 * removed or moved in the layout needs the same change in the table. The cab index test builds the
 * layout for chosen catalogue sizes in a small host and carries the values on into
 * readCabParamSnapshot(). The last test takes one EQ band by itself.
 */
#include "resources/FactoryIRs.h"
#include "engine/ParameterLayout.h"
#include "plugin/TonvikAudioProcessor.h"
#include "support/BareProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
enum class Kind { boolean, floating, choice, integer };

// The markers share the float columns with real values, so they must stay outside these; the
// lowest real entry is -60.
constexpr float any = -1000.0f; // column not checked for this row
// Stands for a maximum that depends on the number of factory IRs; max (2, n) takes its place when
// the row is checked.
constexpr float catalogueSize = -2000.0f;

struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    const char* group;
    // In the parameter's own units, not normalised; an interval of 0 means a value without steps.
    float minimum, maximum, interval, defaultValue;
    const char* label;
};

// The host-visible contract, in the order the host lists the parameters.
const Row contract[] = {
    { "bypassOn", "Bypass", Kind::boolean, "general", 0, 1, any, 0, "" },
    { "outputGain", "Output", Kind::floating, "general", -24, 24, 0, 0, "dB" },
    { "clipMode", "Limiter Mode", Kind::choice, "advanced", 0, 2, any, 1, "" },
    { "monoStereoMode", "Channel Mode", Kind::choice, "advanced", 0, 1, any, 0, "" },
    { "push", "PUSH", Kind::floating, "advanced", 0, 100, 0, 0, "%" },
    { "size", "SIZE", Kind::floating, "advanced", 0, 100, 0, 0, "%" },
    { "cab1Index", "Cab 1", Kind::integer, "cabs", 1, catalogueSize, 1, 1, "" },
    { "cab2Index", "Cab 2", Kind::integer, "cabs", 1, catalogueSize, 1, any, "" },
    { "cab1On", "Cab 1 Power", Kind::boolean, "cabs", 0, 1, any, 1, "" },
    { "cab1PhaseFlip", "Cab 1 Polarity", Kind::boolean, "cabs", 0, 1, any, 0, "" },
    { "cab1Vol", "Cab 1 Level", Kind::floating, "cabs", -60, 10, 0.1f, 0, "" },
    { "cab1Delay", "Cab 1 Delay", Kind::floating, "cabs", 0, 2, 0.001f, 0, "" },
    { "cab2On", "Cab 2 Power", Kind::boolean, "cabs", 0, 1, any, 1, "" },
    { "cab2PhaseFlip", "Cab 2 Polarity", Kind::boolean, "cabs", 0, 1, any, 0, "" },
    { "cab2Vol", "Cab 2 Level", Kind::floating, "cabs", -60, 10, 0.1f, 0, "" },
    { "cab2Delay", "Cab 2 Delay", Kind::floating, "cabs", 0, 2, 0.001f, 0, "" },
    { "cabBlend", "Cab Blend", Kind::floating, "cabs", 0, 1, 0.01f, 0, "" },
    { "shortRoomMix", "Room", Kind::floating, "cabs", 0, 1, 0.01f, 0, "" },
    { "unmudOn", "UNMUD Power", Kind::boolean, "eq", 0, 1, any, 0, "" },
    { "unmudThresh", "UNMUD Threshold", Kind::floating, "eq", -48, 0, 0.1f, -6, "" },
    { "cabEqHPF", "EQ HPF", Kind::floating, "eq", 0, 20000, any, 80, "" },
    { "cabEqLPF", "EQ LPF", Kind::floating, "eq", 10, 20001, any, 9000, "" },
    { "eq60", "EQ Band 1 60 Hz", Kind::floating, "eq", -12, 12, 0.1f, 0, "" },
    { "eq125", "EQ Band 2 125 Hz", Kind::floating, "eq", -12, 12, 0.1f, 0, "" },
    { "eq250", "EQ Band 3 250 Hz", Kind::floating, "eq", -12, 12, 0.1f, 0, "" },
    { "eq500", "EQ Band 4 500 Hz", Kind::floating, "eq", -12, 12, 0.1f, 0, "" },
    { "eq1k", "EQ Band 5 1000 Hz", Kind::floating, "eq", -12, 12, 0.1f, 0, "" },
    { "eq2k", "EQ Band 6 2000 Hz", Kind::floating, "eq", -12, 12, 0.1f, 0, "" },
    { "eq4k", "EQ Band 7 4000 Hz", Kind::floating, "eq", -12, 12, 0.1f, 0, "" },
    { "eq8k", "EQ Band 8 8000 Hz", Kind::floating, "eq", -12, 12, 0.1f, 0, "" },
    { "cabEqBypass", "EQ Bypass", Kind::boolean, "eq", 0, 1, any, 1, "" },
};

// Asks for the parameter's dynamic type, since a range of 0..1 alone does not tell a switch from a
// float or a two-way choice.
bool hasKind (juce::AudioProcessorParameter* p, Kind kind)
{
    switch (kind)
    {
        case Kind::boolean:  return dynamic_cast<juce::AudioParameterBool*> (p) != nullptr;
        case Kind::floating: return dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr;
        case Kind::choice:   return dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr;
        case Kind::integer:  return dynamic_cast<juce::AudioParameterInt*> (p) != nullptr;
    }
    return false;
}

/** The smallest processor that can hold a parameter tree built from a given layout. */
struct LayoutHost : tonvik::test::BareProcessor
{
    // The value tree state adds the layout's parameters to the processor it is given, which is why
    // this host is a processor itself; its base is already built at this point.
    explicit LayoutHost (int factoryIRCount)
        : apvts (*this, nullptr, "tonvikParams", createParameterLayout (factoryIRCount)) {}


    juce::AudioProcessorValueTreeState apvts;
};
} // namespace

TEST (ParameterLayout, HostSeesThe31ParametersInOrderWithTheirContract)
{
    TonvikAudioProcessor processor;
    const auto& params = processor.getParameters();
    // Fatal, because the loop uses the parameter's position as its row in contract.
    ASSERT_EQ (params.size(), (int) std::size (contract));

    const auto n = (int) getFactoryIRs().size();
    const auto maxIndex = (float) std::max (2, n);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = contract[i];
        SCOPED_TRACE (row.id);
        // Ids and ranges are not reachable through the base type that the processor lists.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getVersionHint(), 0);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_TRUE (hasKind (p, row.kind));
        EXPECT_EQ (p->getLabel(), row.label);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.minimum);
        EXPECT_FLOAT_EQ (range.end, row.maximum == catalogueSize ? maxIndex : row.maximum);
        if (row.interval != any)
            EXPECT_FLOAT_EQ (range.interval, row.interval);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);

        // Only cab2Index leaves its default open: it is the tenth IR or the last of a smaller
        // catalogue, so 25 IRs give 10, 4 give 4 and none gives 1.
        const auto expectedDefault = row.defaultValue != any ? row.defaultValue
                                                             : (float) std::min (std::max (1, n), 10);
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), expectedDefault);
        // A range of zero width would fail here, as normalising divides by its width: 0 / 0 is
        // NaN.
        EXPECT_TRUE (std::isfinite (p->getValue()));
    }
}

TEST (ParameterLayout, GroupsHoldTheirParametersInHostOrder)
{
    TonvikAudioProcessor processor;
    const auto groups = processor.getParameterTree().getSubgroups (false);

    const std::pair<const char*, const char*> expected[] = {
        { "general", "General" }, { "advanced", "Advanced" }, { "cabs", "Cabs" }, { "eq", "EQ" }
    };
    ASSERT_EQ (groups.size(), 4);
    // Subgroups and parameters are read without recursion, so this shows that no parameter sits
    // beside the groups at the root.
    EXPECT_TRUE (processor.getParameterTree().getParameters (false).isEmpty());

    for (int g = 0; g < 4; ++g)
    {
        SCOPED_TRACE (expected[g].first);
        EXPECT_EQ (groups[g]->getID(), expected[g].first);
        EXPECT_EQ (groups[g]->getName(), expected[g].second);
        EXPECT_EQ (groups[g]->getSeparator(), "/");
        EXPECT_TRUE (groups[g]->getSubgroups (false).isEmpty());

        juce::StringArray ids, expectedIds;
        for (auto* p : groups[g]->getParameters (false))
            ids.add (dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->getParameterID());
        for (const auto& row : contract)
            if (juce::String (row.group) == expected[g].first)
                expectedIds.add (row.id);
        // Comparing whole lists catches a missing, extra or misplaced parameter; general, for
        // example, expects bypassOn and then outputGain.
        EXPECT_EQ (ids, expectedIds);
    }
}

TEST (ParameterLayout, ChoiceParametersOfferTheirModes)
{
    TonvikAudioProcessor processor;
    auto* clip = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("clipMode"));
    auto* channels = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("monoStereoMode"));
    ASSERT_NE (clip, nullptr);
    ASSERT_NE (channels, nullptr);

    // The order counts: the parameter's value is an index into this list, so the default of 1 in
    // contract means SAFE.
    EXPECT_EQ (clip->choices, juce::StringArray ({ "OFF", "SAFE", "AGGRO" }));
    EXPECT_EQ (channels->choices, juce::StringArray ({ "Dual Mono", "Sum to Mono" }));
    for (auto [param, text] : { std::pair<juce::RangedAudioParameter*, const char*> { clip, "SAFE" },
                                { channels, "Dual Mono" } })
        EXPECT_EQ (param->getText (param->getDefaultValue(), 100), text);
}

// A one-value integer range would give the host NaN normalised values, so the index
// ranges never shrink below 1..2; the snapshot keeps the indexes inside the catalogue.
TEST (ParameterLayout, CabIndexRangesFollowTheCatalogueSize)
{
    struct Case
    {
        int catalogue, maximum, cab2Default;
    };
    // With one IR or none the range still ends at 2, while the cab 2 default stays at 1.
    const Case cases[] = { { 25, 25, 10 }, { 24, 24, 10 }, { 9, 9, 9 }, { 2, 2, 2 }, { 1, 2, 1 }, { 0, 2, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.catalogue);
        LayoutHost host (c.catalogue);

        for (const auto* id : { "cab1Index", "cab2Index" })
        {
            auto* p = host.apvts.getParameter (id);
            auto* asInt = dynamic_cast<juce::AudioParameterInt*> (p);
            ASSERT_NE (asInt, nullptr);
            EXPECT_EQ (asInt->getRange().getStart(), 1);
            EXPECT_EQ (asInt->getRange().getEnd(), c.maximum);
            // One step for each index: 1..25 has 25.
            EXPECT_EQ (p->getNumSteps(), c.maximum);

            for (float normalised : { 0.0f, 0.5f, 1.0f, p->getValue(), p->getDefaultValue() })
                EXPECT_TRUE (std::isfinite (normalised));

            // Whatever the host sets, the snapshot names an IR that exists.
            p->setValueNotifyingHost (1.0f);
        }

        // Cab 1 defaults to 1, the start of the range, which normalises to exactly 0.
        EXPECT_EQ (host.apvts.getParameter ("cab1Index")->getDefaultValue(), 0.0f);
        auto* cab2 = host.apvts.getParameter ("cab2Index");
        EXPECT_FLOAT_EQ (cab2->convertFrom0to1 (cab2->getDefaultValue()), (float) c.cab2Default);

        RawParameterValues raw {};
        // Raw values are in plain units: after the loop has set 1.0 they read 25 for 25 IRs, not
        // 1. The remaining pointers stay null, which the snapshot takes as missing values.
        raw[tonvik::ids::cab1Index] = host.apvts.getRawParameterValue ("cab1Index");
        raw[tonvik::ids::cab2Index] = host.apvts.getRawParameterValue ("cab2Index");
        const auto snapshot = readCabParamSnapshot (raw, c.catalogue);
        // Here the widened range is made up for: with one IR the parameter stands at 2 and the
        // snapshot gives 1.
        EXPECT_EQ (snapshot.cab1Index, std::max (1, c.catalogue));
        EXPECT_EQ (snapshot.cab2Index, std::max (1, c.catalogue));
    }
}

TEST (ParameterLayout, EqBandParameterIsAPlusMinus12DecibelBand)
{
    const std::unique_ptr<juce::RangedAudioParameter> band = makeEqBandParameter ("eqTest", "EQ Test");
    EXPECT_EQ (band->getParameterID(), "eqTest");
    EXPECT_EQ (band->getName (100), "EQ Test");
    // The unit is part of the value text, so the label stays empty; with both, a host that appends
    // the label would show dB twice.
    EXPECT_EQ (band->getLabel(), "");
    EXPECT_FLOAT_EQ (band->getNormalisableRange().start, -12.0f);
    EXPECT_FLOAT_EQ (band->getNormalisableRange().end, 12.0f);
    EXPECT_FLOAT_EQ (band->getNormalisableRange().interval, 0.1f);
    // 0 dB is the middle of the range, (0 + 12) / 24 = 0.5 normalised.
    EXPECT_FLOAT_EQ (band->convertFrom0to1 (band->getValue()), 0.0f);
    EXPECT_EQ (band->getText (band->convertTo0to1 (-3.0f), 100), "-3.00 dB");
    EXPECT_FLOAT_EQ (band->convertFrom0to1 (band->getValueForText ("4.5 dB")), 4.5f);
    // A typed 40 lies outside the range and ends at its maximum.
    EXPECT_FLOAT_EQ (band->convertFrom0to1 (band->getValueForText ("40 dB")), 12.0f);
}
