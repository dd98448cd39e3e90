/*
 * Checks the texts that parameters show and the values they read from typed text. The first two
 * tests go through real parameters, so the parameter's range also limits and snaps the value on
 * its way; the others call the text functions directly and see their results without that.
 * parseValueWithUnit() is covered for what it accepts, for unreadable text, which gives 0, and for
 * a process-wide locale that writes numbers differently.
 */
#include "plugin/TonvikAudioProcessor.h"
#include "engine/ValueTexts.h"

#include <gtest/gtest.h>

#include <locale>
#include <stdexcept>
#include <string>

namespace
{
juce::RangedAudioParameter& parameter (TonvikAudioProcessor& processor, const char* id)
{
    auto* p = processor.apvts.getParameter (id);
    // Throws because an ASSERT needs a function that returns void; GoogleTest reports the
    // exception as a failure of the running test.
    if (p == nullptr)
        throw std::runtime_error (std::string ("missing parameter ") + id);
    return *p;
}

juce::String shown (juce::RangedAudioParameter& p, float value)
{
    // The conversion limits and snaps the value before it becomes text: 40 dB of output gain shows
    // as 24.00 dB.
    return p.getText (p.convertTo0to1 (value), 1024);
}

float typed (juce::RangedAudioParameter& p, const juce::String& text)
{
    // The parameter answers with a normalised value, which is turned back into plain units to
    // compare with the tables.
    return p.convertFrom0to1 (p.getValueForText (text));
}
} // namespace

TEST (ValueTexts, ParameterValuesShowAsTheHostDisplaysThem)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // A value that rounds to zero must lose its sign: -0.004 shows as 0.00 dB. Values are in plain
    // units, so a cabBlend of 0.5 is 50%, while a push of 42.4 is a percentage already.
    const Case cases[] = {
        { "outputGain", -0.004f, "0.00 dB" },
        { "outputGain", 0.004f, "0.00 dB" },
        { "outputGain", 24.0f, "24.00 dB" },
        { "outputGain", -3.5f, "-3.50 dB" },
        { "outputGain", 40.0f, "24.00 dB" },
        { "cab1Vol", -0.5f, "-0.50 dB" },
        { "cab1Vol", -0.04f, "0.00 dB" }, // snaps to a residue around zero
        { "cab2Vol", -60.0f, "-60.00 dB" },
        { "unmudThresh", -6.0f, "-6.00 dB" },
        { "eq8k", -12.0f, "-12.00 dB" },
        { "eq60", 3.0f, "3.00 dB" },
        { "cab1Delay", 0.125f, "0.125 ms" },
        { "cab2Delay", 2.0f, "2.000 ms" },
        { "push", 42.4f, "42%" },
        { "size", 100.0f, "100%" },
        { "cabBlend", 0.5f, "50%" },
        { "cabBlend", 1.0f, "100%" },
        { "shortRoomMix", 0.27f, "27%" },
        { "bypassOn", 1.0f, "On" },
        { "bypassOn", 0.0f, "Off" },
        { "cabEqBypass", 1.0f, "On" },
        { "cabEqBypass", 0.0f, "Off" },
        { "cab1PhaseFlip", 1.0f, "Flip" },
        { "cab2PhaseFlip", 0.0f, "Normal" },
        { "cab1On", 1.0f, "On" },
        { "cabEqHPF", 0.0f, "Off" },
        { "cabEqHPF", 10.0f, "10 Hz" },
        { "cabEqHPF", 80.0f, "80 Hz" },
        { "cabEqHPF", 20000.0f, "20000 Hz" },
        { "cabEqLPF", 20001.0f, "Off" },
        { "cabEqLPF", 9000.0f, "9000 Hz" },
        { "cabEqLPF", 10.0f, "10 Hz" },
        { "clipMode", 2.0f, "AGGRO" },
        { "monoStereoMode", 1.0f, "Sum to Mono" },
        { "cab1Index", 1.0f, "1" },
    };

    // Converting and formatting leave the parameters' values alone, so one processor serves the
    // whole table.
    TonvikAudioProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (shown (parameter (processor, c.id), c.value), c.text) << c.id << " at " << c.value;
}

TEST (ValueTexts, TypedTextsBecomeParameterValues)
{
    struct Case
    {
        const char* id;
        const char* text;
        float value;
        const char* shownAfter; // null: not checked
    };
    // Numbers are limited and snapped to the range: 9 is too low for the high-pass and 25000 too
    // high for the low-pass, so both become Off. Unreadable text counts as 0, so "loud" gives 0
    // dB. The two bypass switches read words differently: "yes" turns cabEqBypass on but leaves
    // bypassOn off.
    const Case cases[] = {
        { "outputGain", "-3 dB", -3.0f, "-3.00 dB" },
        { "outputGain", "+1.5db", 1.5f, nullptr },
        { "outputGain", "loud", 0.0f, "0.00 dB" },
        { "outputGain", "30", 24.0f, nullptr },
        { "cab1Vol", "-6.5 dB", -6.5f, "-6.50 dB" },
        { "cab2Vol", "-70", -60.0f, nullptr },
        { "cab1Delay", "+0.5ms", 0.5f, "0.500 ms" },
        { "cab2Delay", "3 ms", 2.0f, nullptr },
        { "unmudThresh", " -12 dB ", -12.0f, nullptr },
        { "eq2k", "2x", 2.0f, nullptr },
        { "cabBlend", "50", 0.5f, "50%" },
        { "cabBlend", "50 %", 0.5f, nullptr },
        { "shortRoomMix", "50%", 0.5f, nullptr },
        { "shortRoomMix", "150%", 1.0f, "100%" },
        { "push", "-20", 0.0f, "0%" },
        { "size", "250%", 100.0f, "100%" },
        { "push", "42 %", 42.0f, "42%" },
        { "cabEqHPF", "OFF", 0.0f, "Off" },
        { "cabEqHPF", " off ", 0.0f, "Off" },
        { "cabEqHPF", "9", 0.0f, "Off" },
        { "cabEqHPF", "250 Hz", 250.0f, "250 Hz" },
        { "cabEqHPF", "2.5khz", 2500.0f, "2500 Hz" },
        { "cabEqHPF", "1000 kHz", 0.0f, "Off" },
        { "cabEqLPF", "off", 20001.0f, "Off" },
        { "cabEqLPF", "5 kHz", 5000.0f, "5000 Hz" },
        { "cabEqLPF", "25000", 20001.0f, "Off" },
        { "bypassOn", " TRUE ", 1.0f, "On" },
        { "bypassOn", "On", 1.0f, nullptr },
        { "bypassOn", "1", 1.0f, nullptr },
        { "bypassOn", "yes", 0.0f, "Off" },
        { "bypassOn", "2", 0.0f, nullptr },
        { "bypassOn", "1.0", 0.0f, nullptr },
        { "cabEqBypass", "yes", 1.0f, "On" },
        { "cabEqBypass", "off", 0.0f, "Off" },
    };

    TonvikAudioProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " typed as '" + c.text + "'");
        auto& p = parameter (processor, c.id);
        const auto value = typed (p, c.text);
        // Part of the tolerance is relative, as float errors grow with the value: 5000 Hz may be
        // off by about 0.05 Hz.
        EXPECT_NEAR (value, c.value, std::abs (c.value) * 1e-5f + 1e-5f);
        if (c.shownAfter != nullptr)
            EXPECT_EQ (p.getText (p.getValueForText (c.text), 1024), c.shownAfter);
    }
}

// No parameter stands in front of these calls, so the functions meet values that no range has
// limited or snapped: a fraction of 1.7 gives 100%, and 9.99 Hz is Off because it is not rounded
// to 10 first.
TEST (ValueTexts, TextFunctionsAtTheirEdges)
{
    EXPECT_EQ (decibelsToText (-0.0000001f, 0), "0.00 dB");
    EXPECT_EQ (decibelsToText (0.00499f, 0), "0.00 dB");
    EXPECT_EQ (decibelsToText (-0.5f, 0), "-0.50 dB");
    // -0.006 rounds to -0.01, which is not zero, so the sign stays.
    EXPECT_EQ (decibelsToText (-0.006f, 0), "-0.01 dB");
    EXPECT_EQ (outputGainToText (-0.004f, 0), "0.00 dB");
    EXPECT_EQ (outputGainToText (-0.006f, 0), "-0.01 dB");
    EXPECT_EQ (millisecondsToText (0.125f, 0), "0.125 ms");
    EXPECT_EQ (fractionToPercentText (1.7f, 0), "100%");
    EXPECT_EQ (fractionToPercentText (-0.2f, 0), "0%");
    EXPECT_EQ (hpfToText (9.99f, 0), "Off");
    EXPECT_EQ (lpfToText (20000.1f, 0), "Off");

    // A typed number is always a percentage.
    EXPECT_NEAR (percentTextToFraction ("0.5"), 0.005f, 1e-7f);
    EXPECT_NEAR (percentTextToFraction ("33.3 %"), 0.333f, 1e-6f);
    // percentFromText() keeps the number as typed, where percentTextToFraction() divides it by
    // 100.
    EXPECT_EQ (percentFromText ("12"), 12.0f);
}

TEST (ValueTexts, ParseValueWithUnitReadsPlainNumbersWithOneUnit)
{
    struct Case
    {
        const char* text;
        float value;
    };
    // One sign, digits with at most one point and one unit in upper or lower case are read, and
    // kHz multiplies by 1000. An exponent, a comma, a second sign or a second unit makes the text
    // unreadable.
    const Case cases[] = {
        { "-3 dB", -3.0f }, { "-3db", -3.0f }, { "-3 DB", -3.0f }, { "+0.5ms", 0.5f }, { "0.5 MS", 0.5f },
        { "250 Hz", 250.0f }, { "250hz", 250.0f }, { "2.5 kHz", 2500.0f }, { "2.5khz", 2500.0f },
        { "0.25 KHZ", 250.0f }, { "-1.5 kHz", -1500.0f }, { "50%", 50.0f }, { "50 %", 50.0f },
        { "2x", 2.0f }, { "2 X", 2.0f }, { "1.5 sec", 1.5f }, { "1.5s", 1.5f }, { "  -3  ", -3.0f },
        { "\t7\n", 7.0f }, { ".5", 0.5f }, { "5.", 5.0f }, { "+4", 4.0f }, { "0012", 12.0f },
        { "123456789", 123456789.0f },
        // Unreadable texts give 0.
        { "", 0.0f }, { "   ", 0.0f }, { "1e3", 0.0f }, { "3,5", 0.0f }, { "--3", 0.0f }, { "-", 0.0f },
        { "+", 0.0f }, { ".", 0.0f }, { "-.", 0.0f }, { "abc", 0.0f }, { "1.2.3", 0.0f }, { "3-", 0.0f },
        { "%50", 0.0f }, { "5 %%", 0.0f }, { "5 dBms", 0.0f }, { "inf", 0.0f }, { "nan", 0.0f },
        { "0x10", 0.0f }, { "1 000", 0.0f }, { "dB", 0.0f }, { "kHz", 0.0f },
        // Six significant digits would need an exponent, which the reader refuses.
        { "1000 kHz", 0.0f }, { "999.9999 kHz", 0.0f }, { "999.999 kHz", 999999.0f },
        // Letters before kHz: the leading number is 0.
        { "abc kHz", 0.0f }, { "1e400 kHz", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseValueWithUnit (c.text), c.value) << "'" << c.text << "'";

    // Too long to be finite as a double.
    EXPECT_EQ (parseValueWithUnit (juce::String::repeatedString ("9", 400)), 0.0f);
}

// A host may install a global locale with a decimal comma and digit grouping.
TEST (ValueTexts, KilohertzIgnoresTheGlobalLocale)
{
    // Under these rules 1500 is written as 1.500 and 1.5 as 1,5; the grouping string holds the
    // number 3, for groups of three digits.
    struct CommaDecimals : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    // The new locale owns the facet and deletes it, so the bare new needs no delete. The setting
    // is process-wide, so the old locale is kept to be put back.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimals));
    // A number written out under the global locale on the way would go wrong twice: 1.500 would
    // read as 1.5, and 1,5 would be refused and give 0.
    const auto grouped = parseValueWithUnit ("1.5 kHz");
    const auto fractional = parseValueWithUnit ("0.0015 kHz");
    // Restored before the checks, so that a failure message is not formatted with these rules.
    std::locale::global (previous);

    EXPECT_EQ (grouped, 1500.0f);
    EXPECT_EQ (fractional, 1.5f);
}
