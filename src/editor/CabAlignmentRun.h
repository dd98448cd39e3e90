#pragma once

#include <juce_core/juce_core.h>

class TonvikAudioProcessor;

namespace tonvik::align
{
/** Where the alignment reports to: the cab panel. */
class AlignmentDisplay
{
public:
    virtual ~AlignmentDisplay() = default;

    /** Drops a result that waits to be shown. */
    virtual void clearPendingResult() = 0;
    /** A short status on cab 1's or 2's selector ("LOADING", "NO IR", "MAX 2 ms"). */
    virtual void setSelectorStatus (int cab, const juce::String& text) = 0;
    /** The delays just set, for the panel to show after a RANDO. */
    virtual void showAlignResult (float cab1DelayMs, float cab2DelayMs) = 0;
    /** Text on cab 1's or 2's DELAY read-out. */
    virtual void showDelayReadout (int cab, const juce::String& text) = 0;
};

inline const juce::String loadingStatus { "LOADING" };
inline const juce::String noIRStatus { "NO IR" };
inline const juce::String tooFarStatus { "MAX 2 ms" };

/** "+0.417 ms" */
juce::String formatAlignResult (float delayMs);

/** Aligns the processor's two cabs: factory IRs i1 and i2 when both are above 0,
    otherwise the IRs the cabs play now. Sets "cab1Delay", "cab2Delay" and
    "cab2PhaseFlip" inside host gestures and reports to `display`. Message thread. */
void alignCabs (TonvikAudioProcessor& processor, int i1, int i2, bool fromRandomise, AlignmentDisplay& display);
} // namespace tonvik::align
