#pragma once

// One UNMUD unit: a 120 Hz band-pass detector driving a 4:1, 6 dB-knee reduction (at most
// 24 dB) applied as a 120 Hz peaking cut. UnmudStage owns three and drives them per block.

#include "engine/dsp/DoubleBiquad.h"
#include "engine/dsp/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tonvik::dsp
{
class UnmudProcessor
{
public:
    void prepare (int channels, double rate);
    void reset() noexcept;

    /** Takes the parameter fields as ramp targets and settles every ramp on them. */
    void updateParameters() noexcept;

    /** Takes the parameter fields as the targets of the threshold, max-reduction, amount and knee ramps. */
    void updateCoefficients() noexcept;

    /** Processes min(buffer channels, prepared channels) channels in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** True while a ramp moves, a reduction is left or the cut still rings out what it cut. */
    bool isActive() const noexcept;

    /** −(largest reduction of the last processed block) in dB, or −1000 when there was none. */
    float getMeterGainDb() const noexcept { return meterGainDb; }

    float paramBandHz = 120.0f, paramBandQ = 0.5f;
    float paramThreshold = -6.0f;
    float paramMaxReduction = 24.0f;
    float paramAmount = 1.0f;
    float paramLink = 1.0f;
    float paramKnee = 6.0f;

private:
    struct ChannelFilters
    {
        DoubleBiquad bandPass, cut;
        float designedReduction = 0.0f;
    };

    void designFilters() noexcept;
    void designCut (ChannelFilters& filters, float reductionDb) const noexcept;
    void controlUpdate (int numChannels) noexcept;
    bool statesAreFinite() const noexcept;
    bool anyRampMoving() const noexcept;
    bool reductionOrRingLeft() const noexcept;

    bool prepared = false;
    float sampleRate = 48000.0f;
    float cosW = 1.0f, sinW = 0.0f;
    int numChannels = 1;
    float bandHz = 120.0f, bandQ = 0.5f;
    float threshold = -6.0f, maxReduction = 24.0f, amount = 1.0f, knee = 6.0f;
    bool needsClear = true;
    double attackCoef = 0.0, releaseCoef = 0.0;
    double linkedLevel = 0.0;
    float effectiveMaxReduction = 24.0f;
    std::vector<ChannelFilters> channelFilters;
    std::vector<double> envelope;
    std::vector<float> appliedReduction, currentReduction, targetReduction, reductionStep;
    int rampSamplesLeft = 0;
    int controlCounter = 0;
    int controlInterval = 8;
    LinearRamp linkRamp, thresholdRamp, maxReductionRamp, amountRamp, kneeRamp;
    float meterGainDb = -1000.0f;
};
} // namespace tonvik::dsp
