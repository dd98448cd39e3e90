/*
 * Measures how far one impulse response lags behind another by correlating them at each candidate
 * lag, then turns the strongest match into a delay, a polarity and an outcome. The search covers
 * twice the permitted delay, and the result is limited afterwards.
 */
#include "editor/CabAlignment.h"

#include <cmath>

namespace tonvik::align
{
int maxDelaySamples (double sampleRate) noexcept
{
    // 48 kHz gives 96 samples; 44.1 kHz gives 88.2, rounded up to 89.
    return (int) std::ceil (maxDelayMs * sampleRate / 1000.0);
}

int analysisWindowSamples (double sampleRate) noexcept
{
    return (int) (sampleRate * 0.1);
}

LagSearch findStrongestLag (const float* ir1, int length1, const float* ir2, int length2,
                            int window, int maxLag) noexcept
{
    const int span1 = juce::jmax (0, juce::jmin (window, length1));
    const int span2 = juce::jmax (0, juce::jmin (window, length2));

    LagSearch best;
    // Starting below zero lets the first lag win even with a sum of 0.
    double bestMagnitude = -1.0;

    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        // These bounds keep both j and j + lag inside the spans: lag -3 starts at j = 3. Without
        // overlap the sum stays 0.
        const int first = juce::jmax (0, -lag);
        const int end = juce::jmin (span1, span2 - lag);

        double sum = 0.0;
        for (int j = first; j < end; ++j)
            sum += (double) ir1[j] * (double) ir2[j + lag];

        if (std::abs (sum) > bestMagnitude)
        {
            bestMagnitude = std::abs (sum);
            best = { lag, sum };
        }
    }

    return best;
}

AlignmentPlan planAlignment (const juce::AudioBuffer<float>& ir1, const juce::AudioBuffer<float>& ir2,
                             double sampleRate) noexcept
{
    AlignmentPlan plan;
    if (sampleRate <= 0.0 || ir1.getNumChannels() < 1 || ir2.getNumChannels() < 1)
        return plan;

    const int reach = maxDelaySamples (sampleRate);
    const auto found = findStrongestLag (ir1.getReadPointer (0), ir1.getNumSamples(),
                                         ir2.getReadPointer (0), ir2.getNumSamples(),
                                         analysisWindowSamples (sampleRate), 2 * reach);

    if (! (std::abs (found.sum) > 0.0))
        return plan;

    plan.searchedLag = found.lag;
    plan.lag = juce::jlimit (-reach, reach, found.lag);
    plan.delayMs = (float) (std::abs (plan.lag) * 1000.0 / sampleRate);
    plan.inverted = found.sum < 0.0;

    // ceil() makes the largest in-range lag exceed 2 ms at rates such as 44.1 kHz.
    const auto foundMs = std::abs (found.lag) * 1000.0 / sampleRate;
    // At 44.1 kHz, 88 samples are 1.995 ms and count as aligned, while 89 are 2.018 ms and count
    // as too far.
    plan.outcome = foundMs > maxDelayMs + delayToleranceMs ? AlignmentPlan::Outcome::tooFar
                                                            : AlignmentPlan::Outcome::aligned;
    return plan;
}
} // namespace tonvik::align
