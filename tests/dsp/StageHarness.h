#pragma once

// Test-side plumbing for the DSP stages: a set of raw parameter values as the processor keeps
// them, and block-wise processing of whole signals.

#include "engine/dsp/CabEqualiser.h"
#include "engine/dsp/OutputStage.h"
#include "engine/ParameterIds.h"
#include "engine/dsp/UnmudStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace tonvik::test
{
namespace ids = tonvik::ids;

/** Raw parameter values, indexed like the processor's `rawValues`, at the parameters' defaults. */
struct RawParameters
{
    RawParameters()
    {
        for (auto& v : values)
            v.store (0.0f);
        set (ids::clipMode, 1.0f);
        set (ids::cab1On, 1.0f);
        set (ids::cab2On, 1.0f);
        set (ids::unmudThresh, -6.0f);
        set (ids::cabEqHPF, 80.0f);
        set (ids::cabEqLPF, 9000.0f);
    }

    void set (int id, float value) { values[(size_t) id].store (value); }
    const std::atomic<float>* get (int id) const { return &values[(size_t) id]; }

    /** Settings under which the equaliser is an identity: HPF and LPF off, bands at 0 dB. */
    void setFlatEq()
    {
        set (ids::cabEqHPF, 0.0f);
        set (ids::cabEqLPF, 20001.0f);
        for (int b = ids::eq60; b <= ids::eq8k; ++b)
            set (b, 0.0f);
    }

    dsp::CabEqualiser::Parameters equaliser() const
    {
        dsp::CabEqualiser::Parameters p;
        p.highPass = get (ids::cabEqHPF);
        p.lowPass = get (ids::cabEqLPF);
        p.bypass = get (ids::cabEqBypass);
        for (int b = 0; b < 8; ++b)
            p.bands[(size_t) b] = get (ids::eq60 + b);
        return p;
    }

    dsp::UnmudStage::Parameters unmud() const { return { get (ids::unmudOn), get (ids::unmudThresh) }; }

    dsp::OutputStage::Parameters output() const
    {
        return { get (ids::push), get (ids::size), get (ids::outputGain), get (ids::clipMode),
                 get (ids::bypassOn), get (ids::cab1On), get (ids::cab2On) };
    }

    std::array<std::atomic<float>, ids::numRaw> values;
};

using Signal = std::vector<float>;
using BlockFunction = std::function<void (juce::AudioBuffer<float>& block, int startSample)>;

/** Runs `process` over the signals in place, `blockSize` samples at a time, through a
    non-owning view of every channel. */
inline void processInBlocks (std::vector<Signal>& channels, int blockSize, const BlockFunction& process)
{
    const auto length = (int) channels.front().size();
    std::vector<float*> pointers (channels.size());

    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = std::min (blockSize, length - start);
        for (size_t ch = 0; ch < channels.size(); ++ch)
            pointers[ch] = channels[ch].data() + start;

        juce::AudioBuffer<float> block (pointers.data(), (int) channels.size(), n);
        process (block, start);
    }
}

/** A short chain of the stages in the order the processor runs them after the cabs:
    equaliser, UNMUD, output stages against the dry input. */
struct StageChain
{
    void prepare (double rate, int blockSize)
    {
        sampleRate = rate;
        dry.setSize (2, blockSize);
        channelMode.assign ((size_t) blockSize, 0.0f);
        eq.prepare (rate, blockSize, params.equaliser());
        unmud.prepare (rate, blockSize, params.unmud());
        output.prepare (rate, params.output());
    }

    void processBlock (juce::AudioBuffer<float>& block)
    {
        const auto n = block.getNumSamples();
        const auto k = std::min (2, block.getNumChannels());

        for (int ch = 0; ch < k; ++ch)
            dry.copyFrom (ch, 0, block, ch, 0, n);

        output.setBlockTargets (sampleRate);
        unmud.setBlockParameters();
        eq.setBlockTargets (sampleRate);
        std::fill (channelMode.begin(), channelMode.begin() + n, summed);

        eq.process (block, n, k, sampleRate);
        if (afterEqualiser)
            afterEqualiser (block);
        unmud.process (block, n, k, channelMode.data());
        if (afterUnmud)
            afterUnmud (block);
        unmud.publishMeter (meterDb, meterStamp);
        output.process (block, n, k, cabsOn, dry);
    }

    RawParameters params;
    dsp::CabEqualiser eq;
    dsp::UnmudStage unmud;
    dsp::OutputStage output;
    juce::AudioBuffer<float> dry;
    std::vector<float> channelMode;
    float summed = 0.0f;
    float cabsOn = 0.0f;
    double sampleRate = 48000.0;
    std::atomic<float> meterDb { 0.0f };
    std::atomic<int> meterStamp { 0 };
    std::function<void (juce::AudioBuffer<float>&)> afterEqualiser, afterUnmud;
};
} // namespace tonvik::test
