/*
 * Aligns the two cabs: fetches both impulse responses, has planAlignment compare them, writes
 * delays and polarity to the parameters and reports to the display. It returns with the parameters
 * untouched when a cab is loading, a response cannot be fetched or nothing correlates. An offset
 * out of reach still writes them, but shows a status instead of the result.
 */
#include "editor/CabAlignmentRun.h"

#include "editor/CabAlignment.h"
#include "plugin/TonvikAudioProcessor.h"
#include "engine/cabpath/IRPreparation.h"

namespace tonvik::align
{
namespace
{
void setWithGesture (juce::AudioProcessorValueTreeState& tree, const char* id, float plainValue)
{
    if (auto* parameter = tree.getParameter (id))
    {
        // The gesture brackets the change so that the host sees one complete edit. The host value
        // is normalised, hence the conversion.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        parameter->endChangeGesture();
    }
}

float currentValue (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    const auto* value = tree.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

bool isLoading (const TonvikAudioProcessor& processor, int cabIndex)
{
    // Progress from 0 up counts as loading, below 0 as idle. The index starts at 0, while the
    // display counts cabs from 1.
    return processor.userCabs.progress[(size_t) cabIndex].load() >= 0.0f;
}

void reportStatus (AlignmentDisplay& display, bool fromRandomise, int cab, const juce::String& status)
{
    if (fromRandomise)
        display.showAlignResult (0.0f, 0.0f);
    display.setSelectorStatus (cab, status);
}
} // namespace

juce::String formatAlignResult (float delayMs)
{
    return "+" + juce::String (delayMs, 3) + " ms";
}

void alignCabs (TonvikAudioProcessor& processor, int i1, int i2, bool fromRandomise, AlignmentDisplay& display)
{
    if (! fromRandomise)
        display.clearPendingResult();

    const bool loading1 = isLoading (processor, 0), loading2 = isLoading (processor, 1);
    if (loading1 || loading2)
    {
        if (loading1)
            display.setSelectorStatus (1, loadingStatus);
        if (loading2)
            display.setSelectorStatus (2, loadingStatus);
        return;
    }

    // Before playback is prepared the rate can be 0, which planAlignment cannot use.
    const auto sampleRate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0;
    const auto snapshot = processor.snapshotCabParams();

    int factory[2] = { i1, i2 };
    int user[2] = { 0, 0 };
    // If either index is not positive, both are replaced by the current selection, including one
    // that was positive.
    if (i1 <= 0 || i2 <= 0)
    {
        factory[0] = snapshot.cab1Index;
        factory[1] = snapshot.cab2Index;
        user[0] = processor.cabEngines[0].getSlot (1).getUserIndex();
        user[1] = processor.cabEngines[0].getSlot (2).getUserIndex();
    }

    juce::AudioBuffer<float> irs[2];
    for (int i = 0; i < 2; ++i)
    {
        if (! fetchIRForAnalysis (factory[i], user[i], &processor.userCabs.banks[(size_t) i], irs[i], sampleRate))
        {
            reportStatus (display, fromRandomise, i + 1, noIRStatus);
            return;
        }
    }

    const auto plan = planAlignment (irs[0], irs[1], sampleRate);
    if (plan.outcome == AlignmentPlan::Outcome::noCorrelation)
    {
        reportStatus (display, fromRandomise, 2, noIRStatus);
        return;
    }

    auto& tree = processor.apvts;
    setWithGesture (tree, "cab1Delay", plan.cab1DelayMs());
    setWithGesture (tree, "cab2Delay", plan.cab2DelayMs());
    // Only cab 2 is flipped, relative to cab 1. If cab 1 is flipped and the responses are
    // inverted, cab 2 stays unflipped.
    setWithGesture (tree, "cab2PhaseFlip", snapshot.cab1PhaseFlip != plan.inverted ? 1.0f : 0.0f);

    // Read back after writing, so the display shows what the parameters hold rather than what was
    // asked for.
    const auto delay1 = currentValue (tree, "cab1Delay");
    const auto delay2 = currentValue (tree, "cab2Delay");

    if (plan.outcome == AlignmentPlan::Outcome::tooFar)
    {
        reportStatus (display, fromRandomise, plan.delayedCab(), tooFarStatus);
        return;
    }

    if (fromRandomise)
    {
        display.showAlignResult (delay1, delay2);
        return;
    }

    // A lag of 0 selects cab 2, which then shows its own delay.
    const auto cab = plan.delayedCab();
    display.showDelayReadout (cab, formatAlignResult (cab == 1 ? delay1 : delay2));
}
} // namespace tonvik::align
