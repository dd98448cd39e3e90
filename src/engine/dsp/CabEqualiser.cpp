/*
 * Filters a block in place and crossfades it with the dry signal by eqMix, 1 for equalised and 0
 * for bypassed. process cuts the block into chunks that fit the scratch buffers, processChunk
 * decides whether the filters run and whether a dry copy is needed, and equalise refreshes the
 * bells before each short sub-block. filtersIdle remembers across chunks that the filters have
 * stood still, so the first chunk out of bypass restarts them. Before prepare, process leaves the
 * buffer alone.
 */
#include "engine/dsp/CabEqualiser.h"

#include "engine/RawParameter.h"

#include <algorithm>

namespace tonvik::dsp
{
namespace
{
// Also the interval at which the bell gains are refreshed: 64 samples are about 1.3 ms at 48 kHz.
constexpr int subBlockSize = 64;
constexpr float mixRampSeconds = 0.023f;
} // namespace

void CabEqualiser::prepare (double sampleRate, int maximumBlockSize, const Parameters& parameters)
{
    params = parameters;

    // At least 1, because process advances by the scratch length and a length of 0 would never
    // reach the end of the block.
    const auto blockSize = std::max (1, maximumBlockSize);
    stereoScratch.setSize (2, blockSize, false, false, true);
    monoScratch.setSize (1, blockSize, false, false, true);
    stereoScratch.clear();
    monoScratch.clear();

    bands.prepare (sampleRate, params.bands);
    cutoffFilters.prepare (sampleRate, readRaw (params.highPass, 80.0f), readRaw (params.lowPass, 9000.0f));
    // Makes the first updateCoefficients go over the bands although no target has moved, since
    // bands.prepare discards the designs without making new ones.
    parametersChanged.store (true);

    setRampLength (eqMix, sampleRate, (double) mixRampSeconds);
    eqMix.setCurrentAndTargetValue (bypassTarget());
    eqMixInitialised = true;
    filtersIdle = true;
    prepared = true;
}

float CabEqualiser::bypassTarget() const noexcept
{
    return readSwitch (params.bypass, false) ? 0.0f : 1.0f;
}

void CabEqualiser::setBlockTargets (double blockSampleRate) noexcept
{
    const auto target = bypassTarget();

    // If no prepare has set the ramp up, it starts on the target instead of gliding to it.
    if (! eqMixInitialised)
    {
        setRampLength (eqMix, blockSampleRate, (double) mixRampSeconds);
        eqMix.setCurrentAndTargetValue (target);
        eqMixInitialised = true;
    }

    setRampTarget (eqMix, target);
}

void CabEqualiser::process (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, double hostSampleRate) noexcept
{
    const auto channels = std::min ({ numChannels, buffer.getNumChannels(), 2 });
    const auto samples = std::min (numSamples, buffer.getNumSamples());

    if (! prepared || channels <= 0 || samples <= 0)
        return;

    // Bypassed and settled, the filters do not run: their targets wait for the block that leaves bypass.
    if (! (skipsInaudibleWork && ! eqMix.isSmoothing() && eqMix.getTargetValue() <= 0.5f))
        cutoffFilters.setCutoffs (readRaw (params.highPass, 80.0f), readRaw (params.lowPass, 9000.0f));

    const auto capacity = stereoScratch.getNumSamples();

    // A block longer than prepared for is split, not refused: 1000 samples with a capacity of 512
    // run as 512 and 488.
    for (int first = 0; first < samples; first += capacity)
        processChunk (buffer, first, std::min (capacity, samples - first), channels, hostSampleRate);
}

void CabEqualiser::processChunk (juce::AudioBuffer<float>& buffer, int first, int numSamples, int numChannels,
                                 double hostSampleRate) noexcept
{
    auto& scratch = numChannels == 2 ? stereoScratch : monoScratch;
    // Read once for the whole chunk: if the ramp arrives halfway through, the remaining samples
    // still go through the crossfade, at its final gain.
    const auto ramping = eqMix.isSmoothing();
    const auto active = eqMix.getTargetValue() > 0.5f;

    if (! ramping && ! active)
    {
        eqMix.skip (numSamples);

        // Bypassed and settled: nothing is heard of the filters, so they do not run.
        if (skipsInaudibleWork)
        {
            filtersIdle = true;
            return;
        }

        // The filters work on the copy and its result is dropped, so the buffer stays dry.
        copyToScratch (scratch, buffer, first, numSamples, numChannels);
        equalise (scratch, numSamples, numChannels, hostSampleRate);
        ++blocksFiltered;
        return;
    }

    if (filtersIdle)
    {
        // Leaving bypass: the filters start clean on the present settings, and the crossfade
        // brings them in from the dry signal.
        cutoffFilters.restart();
        bands.restart();
        filtersIdle = false;
    }

    ++blocksFiltered;

    // In mono the second pointer repeats channel 0, so that both are valid; the view uses only the
    // first numChannels.
    float* views[2] = { buffer.getWritePointer (0, first),
                        buffer.getWritePointer (numChannels > 1 ? 1 : 0, first) };
    // Refers to the caller's samples without owning them, so equalise can count from 0 and still
    // write in place at `first`.
    juce::AudioBuffer<float> view (views, numChannels, numSamples);

    if (! ramping)
    {
        equalise (view, numSamples, numChannels, hostSampleRate);
        return;
    }

    // Has to come before equalise, which overwrites the only dry samples there are.
    copyToScratch (scratch, buffer, first, numSamples, numChannels);
    equalise (view, numSamples, numChannels, hostSampleRate);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto g = eqMix.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto dry = scratch.getSample (ch, i);
            auto& out = views[ch][i];
            // With dry 0.2, equalised 0.6 and g = 0.25 the output is 0.3.
            out = dry + (out - dry) * g;
        }
    }
}

void CabEqualiser::copyToScratch (juce::AudioBuffer<float>& scratch, const juce::AudioBuffer<float>& buffer,
                                  int first, int numSamples, int numChannels) noexcept
{
    // A buffer flagged as cleared holds only zeros, so a silent scratch replaces the copy, and one
    // already flagged as cleared needs no work.
    if (buffer.hasBeenCleared())
    {
        if (! scratch.hasBeenCleared())
            scratch.clear();
        return;
    }

    for (int ch = 0; ch < numChannels; ++ch)
        scratch.copyFrom (ch, 0, buffer, ch, first, numSamples);
}

void CabEqualiser::equalise (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, double hostSampleRate) noexcept
{
    using Kind = CutoffFilters::Kind;

    for (int start = 0; start < numSamples; start += subBlockSize)
    {
        // The last piece may be shorter: 150 samples run as 64, 64 and 22.
        const auto length = std::min (subBlockSize, numSamples - start);

        // Takes the length of this piece so that the gain ramps advance in step with the audio,
        // whatever the block size.
        bands.updateCoefficients (length, hostSampleRate, parametersChanged);
        cutoffFilters.process (buffer, start, length, numChannels, Kind::highPass);

        if (numChannels == 2)
            bands.processStereo (buffer, start, length);
        else
            bands.processMono (buffer, start, length);

        cutoffFilters.process (buffer, start, length, numChannels, Kind::lowPass);
    }
}

void CabEqualiser::reset() noexcept
{
    cutoffFilters.reset();
    bands.reset();
}
} // namespace tonvik::dsp
