#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Time and polarity alignment of two cab IRs: a direct cross-correlation of their
    beginnings. Pure functions; the IRs are the trimmed, normalised ones the engine plays. */
namespace tonvik::align
{
/** Largest delay a cab can take, in milliseconds. */
inline constexpr double maxDelayMs = 2.0;

/** Half a step of the delay parameter: a lag longer than maxDelayMs by more than this
    cannot be reached by the delay knob. */
inline constexpr double delayToleranceMs = 0.0005;

/** 2 ms in samples, rounded up. */
int maxDelaySamples (double sampleRate) noexcept;

/** The analysed length of each IR: 100 ms in samples, truncated. */
int analysisWindowSamples (double sampleRate) noexcept;

struct LagSearch
{
    int lag = 0;        // positive: the second IR arrives later
    double sum = 0.0;   // signed correlation at that lag
};

/** Searches lags -maxLag..+maxLag in increasing order for the largest |sum of
    ir1[j] * ir2[j + lag]| over j < min(window, length1) and j + lag < min(window, length2).
    On equal magnitudes the earlier (more negative) lag stays. */
LagSearch findStrongestLag (const float* ir1, int length1, const float* ir2, int length2,
                            int window, int maxLag) noexcept;

struct AlignmentPlan
{
    enum class Outcome
    {
        aligned,       // delay and polarity found within reach
        tooFar,        // the offset exceeds 2 ms: the earlier cab takes the full 2 ms
        noCorrelation  // every correlation is zero (a silent IR)
    };

    Outcome outcome = Outcome::noCorrelation;
    int lag = 0;            // samples, limited to the 2 ms range
    int searchedLag = 0;    // samples, as found
    float delayMs = 0.0f;   // |lag| in milliseconds
    bool inverted = false;  // the IRs correlate negatively

    float cab1DelayMs() const noexcept { return lag > 0 ? delayMs : 0.0f; }
    float cab2DelayMs() const noexcept { return lag < 0 ? delayMs : 0.0f; }
    /** The cab that is delayed (and that shows the result): 1 or 2. */
    int delayedCab() const noexcept { return lag > 0 ? 1 : 2; }
};

/** Plans the alignment of two one-channel IRs at `sampleRate` (above 0). Lags up to
    twice the 2 ms range are searched so an offset just out of reach is recognised. */
AlignmentPlan planAlignment (const juce::AudioBuffer<float>& ir1, const juce::AudioBuffer<float>& ir2,
                             double sampleRate) noexcept;
} // namespace tonvik::align
