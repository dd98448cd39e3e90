/*
 * Builds the full parameter tree of the processor in four groups: general, advanced, cabs and EQ.
 * Small factories attach the category and the text conversions, so a group only states ID, name,
 * range and default. The ID strings must match those in ParameterIds.h, but the order here is a
 * different one, so raw values have to be looked up by ID and not by position. The number of
 * factory IRs is the one input, and it shapes only the two cab index parameters.
 */
#include "engine/ParameterLayout.h"

#include "engine/CutoffParameter.h"
#include "resources/FactoryIRs.h"
#include "engine/FilterRanges.h"
#include "engine/ValueTexts.h"

namespace
{
using Group = juce::AudioProcessorParameterGroup;
using Range = juce::NormalisableRange<float>;
using FloatToText = std::function<juce::String (float, int)>;
using TextToFloat = std::function<float (const juce::String&)>;
using BoolToText = std::function<juce::String (bool, int)>;
using TextToBool = std::function<bool (const juce::String&)>;

constexpr auto generic = juce::AudioProcessorParameter::genericParameter;

juce::ParameterID idFor (const juce::String& id)
{
    // Each parameter here gets its ID from this function, so all share version hint 0, which JUCE
    // uses when it orders Audio Unit parameters.
    return { id, 0 };
}

std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::String& id, const juce::String& name,
                                                               Range range, float defaultValue, const juce::String& label,
                                                               FloatToText toText, TextToFloat fromText)
{
    return std::make_unique<juce::AudioParameterFloat> (idFor (id), name, std::move (range), defaultValue,
                                                        juce::AudioParameterFloatAttributes()
                                                            .withLabel (label)
                                                            .withCategory (generic)
                                                            .withStringFromValueFunction (std::move (toText))
                                                            .withValueFromStringFunction (std::move (fromText)));
}

// A null text function keeps the framework's own conversion.
std::unique_ptr<juce::AudioParameterFloat> makeCutoffParameter (const juce::String& id, const juce::String& name,
                                                                Range range, float defaultValue,
                                                                FloatToText toText, TextToFloat fromText)
{
    // The object is a CutoffParameter but is returned as its base type, so code that wants to call
    // wakeThrough has to cast it back.
    return std::make_unique<CutoffParameter> (idFor (id), name, std::move (range), defaultValue,
                                              juce::AudioParameterFloatAttributes()
                                                  .withCategory (generic)
                                                  .withStringFromValueFunction (std::move (toText))
                                                  .withValueFromStringFunction (std::move (fromText)));
}

std::unique_ptr<juce::AudioParameterBool> makeBoolParameter (const juce::String& id, const juce::String& name,
                                                             bool defaultValue, BoolToText toText = nullptr,
                                                             TextToBool fromText = nullptr)
{
    // As with the cutoffs, a function left null keeps JUCE's own conversion, and each direction
    // can be replaced separately.
    return std::make_unique<juce::AudioParameterBool> (idFor (id), name, defaultValue,
                                                       juce::AudioParameterBoolAttributes()
                                                           .withCategory (generic)
                                                           .withStringFromValueFunction (std::move (toText))
                                                           .withValueFromStringFunction (std::move (fromText)));
}

std::unique_ptr<juce::AudioParameterFloat> makeCabLevelParameter (const juce::String& id, const juce::String& name,
                                                                  Range range, float defaultValue, const juce::String& label)
{
    return makeFloatParameter (id, name, std::move (range), defaultValue, label, decibelsToText, parseValueWithUnit);
}

std::unique_ptr<juce::AudioParameterFloat> makeCabDelayParameter (const juce::String& id, const juce::String& name,
                                                                  Range range, float defaultValue, const juce::String& label)
{
    return makeFloatParameter (id, name, std::move (range), defaultValue, label, millisecondsToText, parseValueWithUnit);
}

std::unique_ptr<Group> makeGeneralGroup()
{
    auto group = std::make_unique<Group> ("general", "General", "/");
    group->addChild (makeBoolParameter ("bypassOn", "Bypass", false, onOffToText, onOffFromText));
    // An interval of 0 means no steps, so the gain is continuous.
    group->addChild (makeFloatParameter ("outputGain", "Output", Range (-24.0f, 24.0f, 0.0f), 0.0f, "dB",
                                         outputGainToText, parseValueWithUnit));
    return group;
}

std::unique_ptr<Group> makeAdvancedGroup()
{
    auto group = std::make_unique<Group> ("advanced", "Advanced", "/");
    // The last argument is an index into the list, so the default is SAFE. The value is stored by
    // position, and reordering the names would change what an existing value selects.
    group->addChild (std::make_unique<juce::AudioParameterChoice> (idFor ("clipMode"), "Limiter Mode",
                                                                   juce::StringArray { "OFF", "SAFE", "AGGRO" }, 1));
    group->addChild (std::make_unique<juce::AudioParameterChoice> (idFor ("monoStereoMode"), "Channel Mode",
                                                                   juce::StringArray { "Dual Mono", "Sum to Mono" }, 0));
    group->addChild (makeFloatParameter ("push", "PUSH", Range (0.0f, 100.0f, 0.0f), 0.0f, "%",
                                         percentToText, percentFromText));
    group->addChild (makeFloatParameter ("size", "SIZE", Range (0.0f, 100.0f, 0.0f), 0.0f, "%",
                                         percentToText, percentFromText));
    return group;
}

std::unique_ptr<Group> makeCabsGroup (int factoryIRCount)
{
    // Without factory IRs the count is still taken as 1, as readCabParamSnapshot does.
    const auto choices = juce::jmax (1, factoryIRCount);
    // An integer parameter needs a maximum above its minimum, so with a single IR the range is
    // 1..2. The extra index 2 does no harm to the reader, since readCabParamSnapshot limits it to
    // the real count: with one IR, both 1 and 2 give index 1.
    const auto maxIndex = juce::jmax (2, choices);

    auto group = std::make_unique<Group> ("cabs", "Cabs", "/");
    group->addChild (std::make_unique<juce::AudioParameterInt> (idFor ("cab1Index"), "Cab 1", 1, maxIndex, 1));
    // Starts at the tenth IR, or at the last one when there are fewer: 25 IRs give 10, 4 give 4.
    // The fallback in readCabParamSnapshot repeats this rule, so change both together.
    group->addChild (std::make_unique<juce::AudioParameterInt> (idFor ("cab2Index"), "Cab 2", 1, maxIndex,
                                                                juce::jmin (choices, 10)));

    // Adds all four parameters of cab 1, then those of cab 2. The IDs are put together from parts,
    // such as "cab1" and "PhaseFlip", so a text search for the full ID doesn't lead here.
    for (const juce::String cab : { "1", "2" })
    {
        const auto id = "cab" + cab;
        const auto name = "Cab " + cab;
        group->addChild (makeBoolParameter (id + "On", name + " Power", true));
        // Only the display text is replaced; text typed by the user still goes through JUCE's own
        // parser.
        group->addChild (makeBoolParameter (id + "PhaseFlip", name + " Polarity", false, polarityToText));
        // Steps of 0.1 counted from the lower end: -3.14 snaps to -3.1.
        group->addChild (makeCabLevelParameter (id + "Vol", name + " Level", Range (-60.0f, 10.0f, 0.1f), 0.0f, ""));
        // The upper end of 2 ms equals the limit in delayFrom. Raising it here alone would let the
        // host show delays that the snapshot cuts back to 2.
        group->addChild (makeCabDelayParameter (id + "Delay", name + " Delay", Range (0.0f, 2.0f, 0.001f), 0.0f, ""));
    }

    // Blend and room hold a fraction of 0..1, whereas push and size hold 0..100, so they need the
    // other pair of text functions. Swapping the pairs would put the text off by a factor of 100.
    group->addChild (makeFloatParameter ("cabBlend", "Cab Blend", Range (0.0f, 1.0f, 0.01f), 0.0f, "",
                                         fractionToPercentText, percentTextToFraction));
    group->addChild (makeFloatParameter ("shortRoomMix", "Room", Range (0.0f, 1.0f, 0.01f), 0.0f, "",
                                         fractionToPercentText, percentTextToFraction));
    return group;
}

std::unique_ptr<Group> makeEqGroup()
{
    auto group = std::make_unique<Group> ("eq", "EQ", "/");
    group->addChild (makeBoolParameter ("unmudOn", "UNMUD Power", false));
    group->addChild (makeFloatParameter ("unmudThresh", "UNMUD Threshold", Range (-48.0f, 0.0f, 0.1f), -6.0f, "",
                                         decibelsToText, parseValueWithUnit));
    // The first 80 is the pivot, the second the default. As they are equal, the control starts
    // exactly in the middle of its travel: 0.02 + 0.48 = 0.5.
    group->addChild (makeCutoffParameter ("cabEqHPF", "EQ HPF", tonvikFilters::makePlumoHpfRange (80.0f), 80.0f,
                                          hpfToText, hpfFromText));
    // The default of 9000 Hz lies above the pivot, on the logarithmic stretch, at 0.98 * (0.5 +
    // 0.5 * ln(1.8) / ln(4)), about 0.70 of the travel.
    group->addChild (makeCutoffParameter ("cabEqLPF", "EQ LPF", tonvikFilters::makePlumoLpfRange (5000.0f), 9000.0f,
                                          lpfToText, lpfFromText));

    static constexpr const char* bandIds[] = { "eq60", "eq125", "eq250", "eq500", "eq1k", "eq2k", "eq4k", "eq8k" };
    // Runs parallel to bandIds and serves only the names. A new band needs an entry in both
    // arrays, a higher loop limit and its ID in ParameterIds.h.
    static constexpr int bandHz[] = { 60, 125, 250, 500, 1000, 2000, 4000, 8000 };
    // Band 0 becomes "eq60" with the name "EQ Band 1 60 Hz".
    for (int band = 0; band < 8; ++band)
        group->addChild (makeEqBandParameter (bandIds[band],
                                              "EQ Band " + juce::String (band + 1) + " " + juce::String (bandHz[band]) + " Hz"));

    // On by default, so the EQ starts bypassed.
    group->addChild (makeBoolParameter ("cabEqBypass", "EQ Bypass", true, onOffToText));
    return group;
}
} // namespace

// Kept outside the unnamed namespace so that other code can make a band with the same range: -12
// to 12 in steps of 0.1, starting at 0.
std::unique_ptr<juce::AudioParameterFloat> makeEqBandParameter (const juce::String& parameterID, const juce::String& name)
{
    return makeFloatParameter (parameterID, name, Range (-12.0f, 12.0f, 0.1f), 0.0f, "",
                               decibelsToText, parseValueWithUnit);
}

// The count also decides where an index sits on the host's 0..1 scale. Index 10 lies at 9 / 19,
// about 0.47, with 20 IRs, but at 9 / 39, about 0.23, with 40. Normalised values kept by a host
// therefore select other IRs once the count changes.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (int factoryIRCount)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The groups, and the parameters in them, are handed over in this order, and the layout takes
    // ownership.
    layout.add (makeGeneralGroup(), makeAdvancedGroup(), makeCabsGroup (factoryIRCount), makeEqGroup());
    return layout;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    // Uses the size of the built-in IR list, so adding an IR there widens both index ranges
    // without a change here.
    return createParameterLayout ((int) getFactoryIRs().size());
}
