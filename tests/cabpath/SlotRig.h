#pragma once

#include "cabpath/BandLimitFit.h"
#include "cabpath/TestIRs.h"
#include "engine/cabpath/ConvolverSlot.h"

#include <cmath>
#include <vector>

namespace tonvik::test
{
/** One prepared convolver slot on the test catalogue, driven block by block. */
struct SlotRig
{
    explicit SlotRig (double sampleRateIn, int blockSizeIn = 64)
        : sampleRate (sampleRateIn), blockSize (blockSizeIn), catalogue (sampleRateIn)
    {
        slot.setFactoryCatalogue (catalogue.entries);
        prepare();
    }

    void prepare() { slot.prepare ({ sampleRate, (juce::uint32) blockSize, 1 }); }

    /** Processes `input` in blocks of at most blockSize and returns the output. */
    std::vector<float> run (std::vector<float> signal)
    {
        for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
        {
            const auto n = std::min ((size_t) blockSize, signal.size() - start);
            float* channels[] = { signal.data() + start };
            juce::dsp::AudioBlock<float> block (channels, 1, n);
            slot.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
        return signal;
    }

    std::vector<float> runConstant (float value, int numSamples) { return run (std::vector<float> ((size_t) numSamples, value)); }

    /** Flushes the engine with silence, then returns the response to a unit impulse. */
    std::vector<float> impulseResponse (int numSamples)
    {
        runConstant (0.0f, 4 * blockSize);
        std::vector<float> impulse ((size_t) numSamples, 0.0f);
        impulse[0] = 1.0f;
        return run (impulse);
    }

    /** Second tap over first tap of the IR that plays now: tells the two-tap IRs apart. */
    float tapRatio()
    {
        return secondTapOverFirst (impulseResponse ((int) bandLimitResponse (sampleRate).size() + 8), sampleRate);
    }

    double sampleRate;
    int blockSize;
    TestCatalogue catalogue;
    ConvolverSlot slot;
};

/** First index at which the signal reaches `level` (relative tolerance), or -1. */
inline int firstIndexReaching (const std::vector<float>& x, float level, float tolerance = 1.0e-5f, size_t from = 0)
{
    for (size_t i = from; i < x.size(); ++i)
        if (level >= 0.0f ? x[i] >= level * (1.0f - tolerance) : x[i] <= level * (1.0f - tolerance))
            return (int) i;
    return -1;
}
} // namespace tonvik::test
