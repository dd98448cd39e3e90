/*
 * Filters the samples in place and crossfades between input and filtered signal, so switching a
 * stage on or off makes no step. setCutoffs turns the two frequencies into ramp targets; process
 * steps the chosen stage's cutoff and on/off ramps once per sample. prepare comes first, as it
 * sets the sample rate, ramp lengths and filter types.
 */
#include "engine/dsp/CutoffFilters.h"

#include <algorithm>
#include <cmath>

namespace tonvik::dsp
{
void CutoffFilters::prepare (double rate, float highPassHz, float lowPassHz)
{
    sampleRate = (float) rate;
    updatePhase = 0;

    const juce::dsp::ProcessSpec spec { rate, 1, 1 };

    for (auto* set : { &highPass, &lowPass })
    {
        for (auto& filter : *set)
        {
            filter.prepare (spec);
            filter.setType (set == &highPass ? Filter::Type::highpass : Filter::Type::lowpass);
            filter.setResonance (0.707f);
        }
    }

    // Setting a length makes the ramp jump to its old target, so lengths come before cutoffs; the
    // last loop then removes the fade to the new ones.
    setRampLength (highPassCutoff, rate, 0.1);
    setRampLength (lowPassCutoff, rate, 0.025);
    setRampLength (highPassOn, rate, 0.04);
    setRampLength (lowPassOn, rate, 0.03);

    setCutoffs (highPassHz, lowPassHz);

    for (auto* ramp : { &highPassCutoff, &lowPassCutoff, &highPassOn, &lowPassOn })
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());
}

void CutoffFilters::setCutoffs (float highPassHz, float lowPassHz) noexcept
{
    // Rounding comes before the comparison: 9.6 Hz becomes 10 and keeps the high-pass on, 9.4
    // becomes 9 and turns it off. NaN fails the comparison, so that stage is off.
    const auto hr = std::round (highPassHz);
    const auto lr = std::round (lowPassHz);

    const auto highOn = hr >= 10.0f;
    setRampTarget (highPassCutoff, highOn ? std::min (hr, 20000.0f) : 10.0f);
    setRampTarget (highPassOn, highOn ? 1.0f : 0.0f);

    const auto lowOn = lr <= 20000.0f;
    setRampTarget (lowPassCutoff, lowOn ? std::max (lr, 10.0f) : 20000.0f);
    setRampTarget (lowPassOn, lowOn ? 1.0f : 0.0f);
}

void CutoffFilters::process (juce::AudioBuffer<float>& buffer, int first, int length, int numChannels, Kind kind) noexcept
{
    const auto isHighPass = kind == Kind::highPass;
    auto& filters = isHighPass ? highPass : lowPass;
    auto& cutoff = isHighPass ? highPassCutoff : lowPassCutoff;
    auto& onOff = isHighPass ? highPassOn : lowPassOn;

    const auto channels = std::min ({ numChannels, buffer.getNumChannels(), (int) filters.size() });
    // Stays below half the sample rate, where the filter's tangent runs away: 23520 Hz at 48 kHz.
    const auto maxCutoff = 0.49f * sampleRate;
    std::array<float, 2> lastOutput { 0.0f, 0.0f };
    std::array<float*, 2> data { nullptr, nullptr };

    for (int ch = 0; ch < channels; ++ch)
        data[(size_t) ch] = buffer.getWritePointer (ch);

    int phase = updatePhase;

    for (int i = first; i < first + length; ++i)
    {
        auto fc = cutoff.getNextValue();
        const auto mix = onOff.getNextValue();
        fc = std::max (10.0f, std::min (fc, maxCutoff));

        // A new cutoff costs a tangent, so it is set on every fourth sample and at the start of a
        // call.
        if (phase % 4 == 0 || i == first)
            for (int ch = 0; ch < channels; ++ch)
                if (filters[(size_t) ch].getCutoffFrequency() != fc)
                    filters[(size_t) ch].setCutoffFrequency (fc);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto& x = data[(size_t) ch][i];
            // The filter runs even at mix 0, so its state follows the signal and a fade-in starts
            // warm.
            const auto y = filters[(size_t) ch].processSample (0, x);
            lastOutput[(size_t) ch] = y;
            x = x + (y - x) * mix;
        }

        ++phase;
    }

    // The high-pass runs first and leaves the phase alone, so the low-pass of the same sub-block
    // starts from the same value; storing it twice would count the samples twice.
    if (! isHighPass)
        updatePhase = (std::uint8_t) (phase % 4);

    // A non-finite sample poisons the filter state for good: start that filter afresh.
    if (length > 0)
        for (int ch = 0; ch < channels; ++ch)
            if (! std::isfinite (lastOutput[(size_t) ch]))
                filters[(size_t) ch].reset();
}

void CutoffFilters::restart() noexcept
{
    for (auto* ramp : { &highPassCutoff, &lowPassCutoff, &highPassOn, &lowPassOn })
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());
    updatePhase = 0;
    reset();
}

void CutoffFilters::reset() noexcept
{
    for (auto* set : { &highPass, &lowPass })
        for (auto& filter : *set)
            filter.reset();
}
} // namespace tonvik::dsp
