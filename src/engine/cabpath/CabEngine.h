#pragma once

#include "engine/CabParamSnapshot.h"
#include "engine/cabpath/ConvolverSlot.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <limits>

/** One channel's cab chain: each cab convolved, delayed, levelled and optionally
    polarity-flipped, then the two blended; plus the room reverbs and room-mix ramp
    that the signal chain's room send uses. Every ramp is 23 ms long. */
class CabEngine
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using DelayLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    static constexpr double rampSeconds = 0.023;
    static constexpr float maxDelayMs = 2.0f;

    CabEngine();

    /** Host thread, inside the processing lock; spec = rate, maximum block size, one channel. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    void setParameters (const CabParamSnapshot& snapshot, double sampleRate);
    void setRoomMix (float mix);

    /** Audio thread: replaces the one-channel block (at most the prepared size) by the cab signal. */
    void process (juce::dsp::AudioBlock<float> block, const CabParamSnapshot& snapshot) noexcept;

    /** Message thread. Cab number 1 or 2. */
    void requestUserIR (int cab, int index);
    void clearUserIR (int cab);

    /** Cab number 1 or 2. */
    ConvolverSlot& getSlot (int cab) noexcept
    {
        jassert (cab == 1 || cab == 2);
        return slots[cab == 2 ? 1 : 0];
    }

    /** Gives cab 1's slot the tail phase `first` and cab 2's the next one (see
        ConvolverSlot::setTailPhase), so that their largest stages never finish in the same call;
        every smaller stage still runs in step and shares its input spectra; before prepare. */
    void setTailPhases (int first) noexcept;

    /** Gives both slots the instance phase `step` (see ConvolverSlot::setInstancePhase); before prepare. */
    void setInstancePhase (int step) noexcept;

    void setFactoryCatalogue (const std::vector<FactoryIR>& catalogue) noexcept;

    /** With false, a cab that cannot be heard is still convolved and a zero delay still runs
        through its line: the reference the skips are measured against. */
    void setSkipsInaudibleWork (bool shouldSkip) noexcept { skipsInaudibleWork = shouldSkip; }

    /** With false, each engine makes every transform it needs itself. */
    void setSharesTransforms (bool shouldShare) noexcept { transforms.setSharing (shouldShare); }

    /** Forward transforms an engine took from another engine of the channel since prepare. */
    uint64_t getTransformsShared() const noexcept { return transforms.getTransformsShared(); }

    /** Blocks in which cab `cab` (1 or 2) was convolved since construction. */
    uint64_t getCabBlocksRun (int cab) const noexcept { return cabBlocksRun[cab == 2 ? 1 : 0]; }

    /** Blocks in which cab `cab` (1 or 2) only kept its history, blended out. */
    uint64_t getCabBlocksKept (int cab) const noexcept { return cabBlocksKept[cab == 2 ? 1 : 0]; }

    //==============================================================================
    std::array<Ramp, 2> powerSmoother;
    std::array<bool, 2> cabIdle { { false, false } };
    bool powerInitialised = false;
    Ramp blendRamp;
    bool blendInitialised = false;

    TransformExchange transforms; // before the slots: their engines leave it as they go
    std::array<ConvolverSlot, 2> slots;
    std::array<DelayLine, 2> delayLines;

    /** The newest samples of a cab whose delay stays at 0, which its line takes when it runs again. */
    struct ZeroDelayTail
    {
        static constexpr int length = 4;
        std::array<float, length> newest {};
        int count = 0;

        void keep (const float* samples, int numSamples) noexcept;
        void pushInto (DelayLine& line) noexcept;
        void clear() noexcept { count = 0; }
    };
    std::array<ZeroDelayTail, 2> zeroDelayTails;
    std::array<Ramp, 2> delayMs;
    std::array<Ramp, 2> polarity;

    struct LevelStage
    {
        juce::dsp::Gain<float> gain;
        float lastDb = std::numeric_limits<float>::quiet_NaN();
        float linear = 1.0f;
    };
    std::array<LevelStage, 2> levels;

    std::array<juce::AudioBuffer<float>, 2> cabScratch;

    juce::dsp::Reverb roomReverbMono, roomReverbStereo;
    juce::AudioBuffer<float> roomBufferMono, roomBufferStereo;
    Ramp roomMix;
    bool roomMixInitialised = false;
    float roomParametersMix = std::numeric_limits<float>::quiet_NaN(); // the mix the reverbs were last set for

    juce::dsp::ProcessSpec spec { 0.0, 0, 0 };
    double sampleRate = 0.0;

private:
    std::array<uint64_t, 2> cabBlocksRun { { 0, 0 } };
    std::array<uint64_t, 2> cabBlocksKept { { 0, 0 } };
    bool skipsInaudibleWork = true;

    enum class CabWork
    {
        run,         // convolved, delayed, levelled, flipped
        keepHistory, // blended out: only its convolution history moves on
        idle         // off: nothing runs
    };
    CabWork workFor (int c, bool silenced) const noexcept;

    /** Each cab's convolution of the block: into its scratch buffer (a cab heard alone: into the
        block itself), or only into its history. */
    void convolve (const std::array<CabWork, 2>& work, float* io, int numSamples, int inBlockCab) noexcept;

    /** The stages after the convolution of a cab that runs. */
    void runCab (int c, float* samples, int numSamples, bool limitedByMix) noexcept;
    void delayWithRamp (int c, float* samples, int numSamples) noexcept;
    void idleCab (int c, int numSamples) noexcept;
    /** The blend of the cabs and the dry input; `aloneCab` (0 or 1) is a cab heard alone, or -1,
        and `inBlockCab` the cab that convolve left in the block, or -1. */
    void mix (float* io, int numSamples, int aloneCab, int inBlockCab) noexcept;
    bool playsOneCabAlone (int c, bool otherSilencedByBlend) const noexcept;
    /** For each cab, whether the blend gives it a weight of exactly 0 in this block. */
    std::array<bool, 2> silencedByBlend() const noexcept;
    void updateRoomParameters();

    JUCE_DECLARE_NON_COPYABLE (CabEngine)
};
