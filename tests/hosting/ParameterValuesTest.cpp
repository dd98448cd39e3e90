// Parameter values as hosts see them: the LV2 TTL's scale points, a plain value set
// by an LV2 host, and cutoffs set between whole hertz through the VST3.
#include "HostingSupport.h"
#include "Lv2Ttl.h"

#include <gtest/gtest.h>

namespace
{
using namespace tonvik::hosting;

juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (1024) == name)
            return p;
    return nullptr;
}
} // namespace

TEST (ParameterValues, Lv2ScalePointsArePlainValuesWithThePluginsOwnLabels)
{
    const auto parameters = readTtlParameters();
    ASSERT_GE (parameters.size(), 31u);

    const std::map<juce::String, juce::StringArray> choices {
        { "clipMode", { "OFF", "SAFE", "AGGRO" } },
        { "monoStereoMode", { "Dual Mono", "Sum to Mono" } },
    };

    // The plug-in's own texts, through the VST3, name each scale point's value.
    auto vst3 = loadVst3();
    ASSERT_NE (vst3, nullptr);

    size_t choicesSeen = 0;
    for (const auto& p : parameters)
    {
        if (p.scalePoints.empty())
            continue;
        SCOPED_TRACE (p.id);

        ASSERT_EQ ((double) p.scalePoints.size(), p.maximum - p.minimum + 1.0);
        auto* own = findByName (*vst3, p.name);
        ASSERT_NE (own, nullptr);
        for (size_t i = 0; i < p.scalePoints.size(); ++i)
        {
            EXPECT_EQ (p.scalePoints[i].value, p.minimum + (double) i);
            const auto normalised = (float) ((p.scalePoints[i].value - p.minimum) / (p.maximum - p.minimum));
            EXPECT_EQ (p.scalePoints[i].label, own->getText (normalised, 1024));
        }

        if (const auto it = choices.find (p.id); it != choices.end())
        {
            juce::StringArray labels;
            for (const auto& point : p.scalePoints)
                labels.add (point.label);
            EXPECT_EQ (labels, it->second);
            ++choicesSeen;
        }
    }
    EXPECT_EQ (choicesSeen, choices.size());
}

TEST (ParameterValues, AnLv2HostSettingPlainTwoGetsAggro)
{
    auto lv2 = loadLv2();
    ASSERT_NE (lv2, nullptr);
    auto* clipMode = findParameter (*lv2, "Limiter Mode");
    ASSERT_NE (clipMode, nullptr);

    // A whole-number choice on 0..2 (this host shows the numbers; the scale points name
    // them OFF, SAFE, AGGRO): the default is plain 1.
    EXPECT_TRUE (clipMode->isDiscrete());
    EXPECT_EQ (clipMode->getNumSteps(), 3);
    EXPECT_EQ (clipMode->getText (clipMode->getDefaultValue(), 64), "1");
    EXPECT_EQ (clipMode->getText (0.0f, 64), "0");
    EXPECT_EQ (clipMode->getText (1.0f, 64), "2");

    // Loud enough that the three modes sound different. The default sounds as plain 1
    // does, so plain 1 is SAFE; plain 0 leaves the signal unlimited, so it is OFF; and
    // plain 2, unlike both, is the third mode.
    findParameter (*lv2, "Output")->setValueNotifyingHost (1.0f);
    settle (*lv2);
    const auto asDefault = render (*lv2);
    std::vector<std::vector<float>> byPlainValue;
    double unlimitedPeak = 0.0;
    for (int plain = 0; plain <= 2; ++plain)
    {
        clipMode->setValueNotifyingHost ((float) plain / 2.0f);
        settle (*lv2);
        byPlainValue.push_back (render (*lv2));
        ASSERT_TRUE (allFinite (byPlainValue.back()));
        if (plain == 0)
            for (auto s : byPlainValue.back())
                unlimitedPeak = std::max (unlimitedPeak, (double) std::abs (s));
    }
    EXPECT_LT (largestDifference (byPlainValue[1], asDefault), 1.0e-6);
    EXPECT_GT (unlimitedPeak, 1.0);
    EXPECT_GT (largestDifference (byPlainValue[2], byPlainValue[0]), 1.0e-3);
    EXPECT_GT (largestDifference (byPlainValue[2], byPlainValue[1]), 1.0e-3);
}

TEST (ParameterValues, CutoffsSetBetweenWholeHertzReadBackTheSameAfterARestore)
{
    struct Case
    {
        const char* name;
        float normalised;
        const char* text;
    };
    const Case cases[] = {
        { "EQ HPF", 0.3f, "51 Hz" },
        { "EQ HPF", 0.7f, nullptr },
        { "EQ LPF", 0.3f, nullptr },
        { "EQ LPF", 0.8f, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (c.normalised));
        auto first = loadVst3();
        ASSERT_NE (first, nullptr);
        auto* cutoff = findParameter (*first, c.name);
        ASSERT_NE (cutoff, nullptr);

        cutoff->setValueNotifyingHost (c.normalised);
        settle (*first);
        const auto set = cutoff->getValue();
        const auto text = cutoff->getCurrentValueAsText();
        EXPECT_NE (set, c.normalised); // between whole hertz: the host now shows the snapped value
        EXPECT_EQ (cutoff->getText (set, 64), text);
        if (c.text != nullptr)
            EXPECT_EQ (text, c.text);
        const auto heard = render (*first);

        juce::MemoryBlock saved;
        first->getStateInformation (saved);
        first.reset();

        auto second = loadVst3();
        ASSERT_NE (second, nullptr);
        second->setStateInformation (saved.getData(), (int) saved.getSize());
        settle (*second);
        auto* restored = findParameter (*second, c.name);
        EXPECT_EQ (restored->getValue(), set);
        EXPECT_EQ (restored->getCurrentValueAsText(), text);
        EXPECT_LT (largestDifference (render (*second), heard), 1.0e-6);
    }
}
