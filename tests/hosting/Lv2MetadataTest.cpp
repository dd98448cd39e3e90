// The LV2 bundle's description as hosts and validators read it: parameters typed as
// switches, choices and numbers with no port-only properties, no nameless preset, a
// real maintainer address, and no schema error from lv2_validate but the validator's
// own complaint about doap.
#include "HostingSupport.h"
#include "Lv2Ttl.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace tonvik::hosting;
} // namespace

// Sorts each parameter by its id into one of four kinds and checks the TTL type and bounds of that
// kind. An id in none of the three tables below ends in the last branch and must be a float, so a
// new switch, choice or whole number has to be entered in its table.
TEST (Lv2Metadata, ParametersAreSwitchesChoicesAndNumbersWithoutPortProperties)
{
    const std::set<juce::String> switches { "bypassOn", "cab1On", "cab1PhaseFlip", "cab2On", "cab2PhaseFlip",
                                            "unmudOn", "cabEqBypass" };
    const std::map<juce::String, juce::StringArray> choices {
        { "clipMode", { "OFF", "SAFE", "AGGRO" } },
        { "monoStereoMode", { "Dual Mono", "Sum to Mono" } },
    };
    const std::set<juce::String> wholeNumbers { "cab1Index", "cab2Index" };

    const auto parameters = readTtlParameters();
    // The loop below would pass without a single check if the file were missing or did not parse,
    // so the count has to hold first.
    ASSERT_EQ (parameters.size(), 31u);
    for (const auto& p : parameters)
    {
        SCOPED_TRACE (p.id);
        EXPECT_FALSE (p.text.contains ("portProperty"));
        EXPECT_FALSE (p.text.contains ("pg:group"));

        if (switches.count (p.id) != 0)
        {
            // No bounds: Qtractor's check box for a switch with lv2:minimum and
            // lv2:maximum neither shows the value nor keeps a click.
            EXPECT_EQ (p.range, "atom:Bool");
            EXPECT_FALSE (p.text.contains ("lv2:minimum"));
            EXPECT_FALSE (p.text.contains ("lv2:maximum"));
            EXPECT_TRUE (p.scalePoints.empty());
            EXPECT_TRUE (p.defaultValue == 0.0 || p.defaultValue == 1.0);
        }
        else if (const auto it = choices.find (p.id); it != choices.end())
        {
            EXPECT_EQ (p.range, "atom:Int");
            juce::StringArray labels;
            for (size_t i = 0; i < p.scalePoints.size(); ++i)
            {
                labels.add (p.scalePoints[i].label);
                // Values count up from 0 in the order of the labels: AGGRO, the third of
                // clipMode's three, must be 2, which is also the maximum of 3 - 1 checked below.
                EXPECT_EQ (p.scalePoints[i].value, (double) i);
            }
            EXPECT_EQ (labels, it->second);
            EXPECT_EQ (p.maximum, (double) it->second.size() - 1.0);
        }
        else if (wholeNumbers.count (p.id) != 0)
        {
            EXPECT_EQ (p.range, "atom:Int");
            EXPECT_EQ (p.minimum, 1.0);
        }
        else
        {
            EXPECT_EQ (p.range, "atom:Float");
            EXPECT_TRUE (p.scalePoints.empty());
        }
    }
}

TEST (Lv2Metadata, NoNamelessPresetAndTheMaintainersAddressIsAMailbox)
{
    const auto manifest = readBundleTtl ("manifest");
    ASSERT_TRUE (manifest.contains ("a lv2:Plugin"));
    EXPECT_FALSE (manifest.contains ("rdfs:label \"\""));
    // Both sides are yes or no: a manifest that declares presets must have labels with text, and
    // one without presets must have no such label.
    EXPECT_EQ (manifest.contains ("pset:Preset"), manifest.contains ("rdfs:label \""));

    const auto dsp = readBundleTtl ("dsp");
    ASSERT_TRUE (dsp.contains ("doap:maintainer"));
    // Each round leaves the text behind the next foaf:mbox. When none is left the result is empty,
    // which ends the loop.
    for (auto rest = dsp.fromFirstOccurrenceOf ("foaf:mbox", false, false); rest.isNotEmpty();
         rest = rest.fromFirstOccurrenceOf ("foaf:mbox", false, false))
        EXPECT_TRUE (rest.trimStart().startsWith ("<mailto:")) << rest.upToFirstOccurrenceOf ("\n", false, false);
}

TEST (Lv2Metadata, TheValidatorFindsNoErrorButItsOwnOnDoap)
{
    const juce::File validator ("/usr/bin/lv2_validate");
    ASSERT_TRUE (validator.existsAsFile()) << "lv2_validate (lv2-dev, sordi) is missing: scripts/install-deps.sh installs it";

    juce::StringArray command { validator.getFullPathName() };
    for (const auto& ttl : lv2Folder().getChildFile ("Tonvik.lv2").findChildFiles (juce::File::findFiles, false, "*.ttl"))
        command.add (ttl.getFullPathName());
    // The validator and three TTL files, so a bundle that lacks one is not checked in part.
    ASSERT_EQ (command.size(), 4);

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (command));
    // Blocks until the validator has closed its output, so the lines below are the whole report.
    const auto output = process.readAllProcessOutput();
    // Output without this word may come from a validator that failed to run, and would count as
    // zero errors further down.
    ASSERT_TRUE (output.contains ("Found ")) << output;

    // Each error is a line "error: ..." followed by the subject, property and object.
    int errors = 0;
    auto lines = juce::StringArray::fromLines (output);
    for (int i = 0; i < lines.size(); ++i)
    {
        if (! lines[i].startsWith ("error:"))
            continue;
        ++errors;
        const auto what = lines.joinIntoString ("\n", i, 5);
        EXPECT_TRUE (lines[i].contains ("usefulinc.com/ns/doap#Project")) << what;
    }
    EXPECT_LE (errors, 2) << output;
}
