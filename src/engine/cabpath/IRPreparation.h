#pragma once

#include "resources/FactoryIRs.h"
#include "irlibrary/UserIRBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Preparation every IR goes through before a convolution engine or the cab alignment
    sees it. All of it allocates: never call it on the audio thread. */
namespace tonvik::ir
{
/** Longest IR taken from an embedded WAV, in samples. */
inline constexpr int maxDecodedSamples = 1 << 20;

/** Loudness the normalisation aims at, in dB on the unscaled FFT magnitude scale. */
inline constexpr float targetLoudnessDb = -11.5237f;

/** The loudness measurement covers at most this many samples (2^21: any legal user IR). */
inline constexpr int maxLoudnessFftOrder = 21;
} // namespace tonvik::ir

/** Decodes embedded WAV bytes, read in place, into one channel (the first) of at most
    tonvik::ir::maxDecodedSamples samples. True when the buffer holds the IR and the
    rate is positive. */
bool decodeEmbeddedWav (const void* data, size_t numBytes, juce::AudioBuffer<float>& out, double& sampleRate);

/** Trims the IR to its audible part, reduces it to one channel, sets its energy to 1/64
    and moves its A-weighted loudness towards the target by at most 12 dB.
    A sample rate of 0 or less skips the loudness step. */
bool normaliseIR (juce::AudioBuffer<float>& buffer, double sampleRate);

/** Every channel of `ir` (at `irSampleRate`) as played at `sampleRate`, resampled or not:
    through the band limit every IR gets (bandlimit::resample), a causal minimum-phase filter
    that moves every IR by the same short delay whatever the two rates, amplitudes as they are.
    False when the rates are not positive or the IR is empty. */
bool resampleIR (const juce::AudioBuffer<float>& ir, double irSampleRate, double sampleRate,
                 juce::AudioBuffer<float>& out);

/** The prepared IR of a cab as the engine plays it at `targetSampleRate`, before the engine's
    gain of the rates' ratio: user IR `userIndex` (1-based) of the bank when userIndex >= 1,
    else factory IR `factoryIndex` of the catalogue. */
bool fetchIRForAnalysis (int factoryIndex, int userIndex, const CabCore::UserIRBank* bank,
                         juce::AudioBuffer<float>& out, double targetSampleRate);

/** The same with an explicit factory catalogue. */
bool fetchIRForAnalysis (int factoryIndex, int userIndex, const CabCore::UserIRBank* bank,
                         juce::AudioBuffer<float>& out, double targetSampleRate,
                         const std::vector<FactoryIR>& catalogue);

/** Clamps a 1-based factory index to 1..max(1, catalogue size). */
int clampFactoryIndex (int index, const std::vector<FactoryIR>& catalogue) noexcept;

/** Copies the first channel of a bank IR into a one-channel buffer (zeros when the
    IR's buffer is marked clear). False when it has no channel or no sample. */
bool copyUserIR (const CabCore::UserIRBank::IR& ir, juce::AudioBuffer<float>& out);
