/*
 * Runs three units over a block and blends them into the buffer. Mono is processed in place by the
 * first unit; for stereo, the linked unit works on a copy of both channels, each channel's own
 * unit works on another copy, and the channel-mode values crossfade the results.
 * setBlockParameters should come before process, as the units take up their settings when they
 * run. Once switched off, the units run on until their reduction has faded, after which blocks
 * pass untouched. The largest reduction of the units that ran is gathered in blockReduction for
 * the meter.
 */
#include "engine/dsp/UnmudStage.h"

#include "engine/RawParameter.h"

#include <algorithm>

namespace tonvik::dsp
{
namespace
{
// The first two equal the channel numbers, so that units[ch] is the channel's own unit.
constexpr int left = 0, right = 1, linked = 2;

// Turns the unit's negative gain into a positive reduction: -4.5 gives 4.5, and the -1000 that
// stands for no reduction gives 0.
float reductionOf (const UnmudProcessor& unit) noexcept
{
    const auto g = unit.getMeterGainDb();
    return g > -999.0f && g < 0.0f ? -g : 0.0f;
}
} // namespace

// The order matters: preparing a unit puts its param fields back to their defaults, so handed is
// cleared to make setBlockParameters write them again, and updateParameters then settles the ramps
// so that nothing glides in from the defaults. The pointers in parameters are kept and must stay
// valid as long as the stage reads them.
void UnmudStage::prepare (double sampleRate, int maximumBlockSize, const Parameters& parameters)
{
    params = parameters;

    const auto blockSize = std::max (1, maximumBlockSize);
    monoScratch.setSize (1, blockSize, false, false, true);
    stereoScratch.setSize (2, blockSize, false, false, true);

    units[left].prepare (1, sampleRate);
    units[right].prepare (1, sampleRate);
    units[linked].prepare (2, sampleRate);
    handed = false;
    atRest = false;
    setBlockParameters();

    for (auto& unit : units)
        unit.updateParameters();

    blockReduction = 0.0f;
}

void UnmudStage::setBlockParameters() noexcept
{
    const auto on = readSwitch (params.on, false);
    const auto threshold = std::clamp (readRaw (params.threshold, -6.0f), -48.0f, 0.0f);
    if (handed && on == handedOn && threshold == handedThreshold)
        return;
    handed = true;
    handedOn = on;
    handedThreshold = threshold;

    for (size_t u = 0; u < units.size(); ++u)
    {
        auto& unit = units[u];
        unit.paramThreshold = threshold;
        unit.paramMaxReduction = 24.0f;
        // Switching off only takes the amount to 0; the unit ramps its reduction out over the
        // blocks that follow.
        unit.paramAmount = on ? 1.0f : 0.0f;
        unit.paramLink = u == linked ? 1.0f : 0.0f;
    }
}

void UnmudStage::process (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, const float* channelMode) noexcept
{
    blockReduction = 0.0f;

    const auto channels = std::min ({ numChannels, buffer.getNumChannels(), 2 });
    const auto samples = std::min (numSamples, buffer.getNumSamples());

    if (channels <= 0 || samples <= 0)
        return;

    const auto capacity = monoScratch.getNumSamples();
    // Before prepare the scratch is empty, and a step of 0 would keep the loop below from ever
    // ending.
    if (capacity <= 0)
        return;

    // A block longer than prepared goes through in pieces that fit the scratch: 1200 samples at a
    // capacity of 512 become 512, 512 and 176. channelMode moves along with them.
    for (int first = 0; first < samples; first += capacity)
    {
        const auto length = std::min (capacity, samples - first);

        if (channels == 1)
            processMono (buffer, first, length);
        else
            processStereo (buffer, first, length, channelMode != nullptr ? channelMode + first : nullptr);
    }
}

void UnmudStage::processMono (juce::AudioBuffer<float>& buffer, int first, int numSamples) noexcept
{
    const auto on = readSwitch (params.on, false);
    auto& unit = units[left];

    // The other two units do not run in mono and may still count as active, so this unit's own
    // rest is enough to stop.
    if (! on && (unitsAtRest (on) || ! unit.isActive()))
        return;

    ++blocksRun;

    float* channel[] = { buffer.getWritePointer (0, first) };
    juce::AudioBuffer<float> view (channel, 1, numSamples);
    unit.process (view);
    noteReduction (unit);
}

// The units are asked only while off and not yet known to be at rest. Being on clears the memory,
// so the next switch-off waits for them to settle again.
bool UnmudStage::unitsAtRest (bool on) noexcept
{
    if (on)
        atRest = false;
    else if (! atRest)
        atRest = std::none_of (units.begin(), units.end(), [] (const UnmudProcessor& unit) { return unit.isActive(); });
    return atRest;
}

// Leaves the result in monoScratch, where the next call overwrites it, so the caller must use it
// first.
void UnmudStage::runUnitOnCopy (UnmudProcessor& unit, const juce::AudioBuffer<float>& buffer, int channel, int first,
                                int numSamples, bool sourceClear) noexcept
{
    if (sourceClear)
        monoScratch.clear (0, numSamples);
    else
        monoScratch.copyFrom (0, 0, buffer, channel, first, numSamples);

    float* data[] = { monoScratch.getWritePointer (0) };
    juce::AudioBuffer<float> view (data, 1, numSamples);
    unit.process (view);
    noteReduction (unit);
}

// All three units run whatever the crossfade says, so that the one faded out has current envelopes
// and filters when it is faded in.
void UnmudStage::processStereo (juce::AudioBuffer<float>& buffer, int first, int numSamples, const float* channelMode) noexcept
{
    const auto on = readSwitch (params.on, false);

    if (unitsAtRest (on))
        return;

    ++blocksRun;

    // Read before getWritePointer below, which takes the cleared mark off the buffer.
    const auto sourceClear = buffer.hasBeenCleared();

    // Copied before the loop below writes its output over the input.
    if (sourceClear)
        stereoScratch.clear (0, numSamples);
    else
        for (int ch = 0; ch < 2; ++ch)
            stereoScratch.copyFrom (ch, 0, buffer, ch, first, numSamples);

    {
        float* data[] = { stereoScratch.getWritePointer (0), stereoScratch.getWritePointer (1) };
        juce::AudioBuffer<float> view (data, 2, numSamples);
        units[linked].process (view);
        noteReduction (units[linked]);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        runUnitOnCopy (units[(size_t) ch], buffer, ch, first, numSamples, sourceClear);

        const auto* mono = monoScratch.getReadPointer (0);
        const auto* summed = stereoScratch.getReadPointer (ch);
        auto* out = buffer.getWritePointer (ch, first);

        // The end points take one unit's output as it is, so that a fault in the unit that is
        // faded out cannot leak through the crossfade.
        for (int i = 0; i < numSamples; ++i)
        {
            const auto s = channelMode != nullptr ? channelMode[i] : 0.0f;

            if (s <= 0.0f)
                out[i] = mono[i];
            else if (s >= 1.0f)
                out[i] = summed[i];
            else
                out[i] = mono[i] + (summed[i] - mono[i]) * s;
        }
    }
}

void UnmudStage::noteReduction (const UnmudProcessor& unit) noexcept
{
    blockReduction = std::max (blockReduction, reductionOf (unit));
}

void UnmudStage::publishMeter (std::atomic<float>& meterDb, std::atomic<int>& meterStamp) const noexcept
{
    meterDb.store (std::min (blockReduction, 24.0f), std::memory_order_relaxed);
    // The release order lets a reader that loads the stamp with acquire see the reduction stored
    // before it.
    meterStamp.fetch_add (1, std::memory_order_release);
}

void UnmudStage::reset() noexcept
{
    for (auto& unit : units)
        unit.reset();
    // The settings handed over stay valid, as a unit's reset keeps its param fields; only the
    // memory of rest is dropped.
    atRest = false;
}
} // namespace tonvik::dsp
