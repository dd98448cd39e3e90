/*
 * Turns a stored impulse response into one trimmed, level-matched channel and resamples it to a
 * target rate. fetchIRForAnalysis runs the whole chain: it decodes a factory WAV or copies a user
 * IR, then passes the samples and their own rate to normaliseIR and the result to resampleIR.
 * Normalising comes before resampling, so the trim points and gains do not depend on the target
 * rate. The functions keep no state between calls; everything travels through the caller's buffers
 * and the returned success flags.
 */
#include "engine/cabpath/IRPreparation.h"

#include "engine/cabpath/BandLimitedResampler.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>


#include <cmath>

namespace
{
// Linear amplitude, -80 dB relative to full scale; normaliseIR cuts samples below it from both
// ends only.
constexpr float audibleThreshold = 0.0001f;
constexpr double minimumEnergy = 1.0e-8;
constexpr int minLoudnessFftOrder = 13;

// Leaves out the usual scaling to 0 dB at 1 kHz: a constant factor would cancel, because
// measureLoudnessDb divides by the sum of the same weights.
double aWeightingMagnitude (double f) noexcept
{
    const auto f2 = f * f;
    const auto numerator = 12194.0 * 12194.0 * f2 * f2;
    const auto denominator = (f2 + 20.6 * 20.6)
                           * std::sqrt ((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9))
                           * (f2 + 12194.0 * 12194.0);
    return numerator / denominator;
}

/** A-weighted loudness of the IR in dB on the unscaled FFT magnitude scale, measured
    over at most 2^21 samples so the transform never overruns its buffer. */
double measureLoudnessDb (const float* samples, int numSamples, double sampleRate)
{
    const auto measured = juce::jmin (numSamples, 1 << tonvik::ir::maxLoudnessFftOrder);

    // Picks the smallest power of two that holds the measured samples, but at least 8192: 10000
    // samples give order 14 (16384 points), the rest staying zero.
    int order = minLoudnessFftOrder;
    while (order < tonvik::ir::maxLoudnessFftOrder && (1 << order) < measured)
        ++order;

    const int size = 1 << order;
    // JUCE's frequency-only transform works in place and needs room for twice the FFT size.
    std::vector<float> data ((size_t) size * 2, 0.0f);
    std::copy (samples, samples + measured, data.begin());

    {
        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (data.data(), true);
    }

    double weightedSum = 0.0, weightTotal = 0.0;
    for (int bin = 1; bin <= size / 2; ++bin)
    {
        // Starting at bin 1 keeps f above zero for the division below. At 48 kHz and 8192 points,
        // bins 14 (82 Hz) to 1024 (6000 Hz) count.
        const auto f = bin * sampleRate / size;
        if (f < 80.0 || f > 6000.0)
            continue;

        const auto a = aWeightingMagnitude (f);
        // Bins are evenly spaced in Hz, so higher octaves hold more of them; dividing by f evens
        // out the octaves before A-weighting.
        const auto w = a * a / f;
        const auto magnitude = (double) data[(size_t) bin];
        weightedSum += magnitude * magnitude * w;
        weightTotal += w;
    }

    if (weightTotal > 0.0 && weightedSum > 1.0e-30)
        return 10.0 * std::log10 (weightedSum / weightTotal);

    // With nothing measurable in the band, returning the target makes the caller's correction 0
    // dB.
    return tonvik::ir::targetLoudnessDb;
}
} // namespace

//==============================================================================
bool decodeEmbeddedWav (const void* data, size_t numBytes, juce::AudioBuffer<float>& out, double& sampleRate)
{
    // The framework's WAV reader trusts stated chunk sizes (it can loop forever or
    // allocate gigabytes on a bad one), so only structurally sound bytes reach it.
    if (! isValidEmbeddedWav (data, numBytes))
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, numBytes, false), true));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return false;

    // The minimum is taken in 64 bits, so a very long file cannot overflow the cast to int.
    const auto numSamples = (int) juce::jmin ((juce::int64) tonvik::ir::maxDecodedSamples, reader->lengthInSamples);
    juce::AudioBuffer<float> all ((int) reader->numChannels, numSamples);
    if (! reader->read (all.getArrayOfWritePointers(), all.getNumChannels(), 0, numSamples))
        return false;

    out.setSize (1, numSamples);
    out.copyFrom (0, 0, all, 0, 0, numSamples);

    sampleRate = reader->sampleRate;
    return sampleRate > 0.0;
}

// Works in place, and a false return can still have changed the buffer: an inaudible IR becomes
// one zero sample, a too weak one stays trimmed but unscaled.
bool normaliseIR (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1)
        return false;

    const auto* src = buffer.getReadPointer (0);
    const int length = buffer.getNumSamples();

    int first = 0;
    while (first < length && std::abs (src[first]) < audibleThreshold)
        ++first;

    if (first == length)
    {
        buffer.setSize (1, 1);
        buffer.clear();
        return false;
    }

    // Needs no lower bound, since the sample at `first` is audible and stops the loop.
    int last = length - 1;
    while (std::abs (src[last]) < audibleThreshold)
        --last;

    const int trimmedLength = last - first + 1;
    juce::AudioBuffer<float> trimmed (1, trimmedLength);
    trimmed.copyFrom (0, 0, buffer, 0, first, trimmedLength);
    buffer = std::move (trimmed);

    auto* samples = buffer.getWritePointer (0);

    double energy = 0.0;
    for (int i = 0; i < trimmedLength; ++i)
        energy += (double) samples[i] * (double) samples[i];

    if (energy < minimumEnergy)
        return false;

    // Energy grows with the square of the gain: energy 4 gives a factor of 0.125 / 2 = 0.0625, and
    // 4 * 0.0625 * 0.0625 = 1/64.
    juce::FloatVectorOperations::multiply (samples, (float) (0.125 / std::sqrt (energy)), trimmedLength);

    if (sampleRate <= 0.0)
        return true;

    const auto loudness = measureLoudnessDb (samples, trimmedLength, sampleRate);
    // A loudness of -20 dB gets about +8.5 dB (factor 2.65); -30 dB would need 18.5 and is held at
    // +12.
    const auto gainDb = juce::jlimit (-12.0, 12.0, (double) tonvik::ir::targetLoudnessDb - loudness);
    juce::FloatVectorOperations::multiply (samples, (float) std::pow (10.0, gainDb / 20.0), trimmedLength);
    return true;
}

//==============================================================================
int clampFactoryIndex (int index, const std::vector<FactoryIR>& catalogue) noexcept
{
    return juce::jlimit (1, juce::jmax (1, (int) catalogue.size()), index);
}

bool copyUserIR (const CabCore::UserIRBank::IR& ir, juce::AudioBuffer<float>& out)
{
    const auto numSamples = ir.buffer.getNumSamples();
    if (ir.buffer.getNumChannels() < 1 || numSamples < 1)
        return false;

    out.setSize (1, numSamples);
    if (ir.buffer.hasBeenCleared())
        out.clear();
    else
        out.copyFrom (0, 0, ir.buffer, 0, 0, numSamples);
    return true;
}

bool resampleIR (const juce::AudioBuffer<float>& ir, double irSampleRate, double sampleRate,
                 juce::AudioBuffer<float>& out)
{
    return bandlimit::resample (ir, irSampleRate, sampleRate, out);
}

bool fetchIRForAnalysis (int factoryIndex, int userIndex, const CabCore::UserIRBank* bank,
                         juce::AudioBuffer<float>& out, double targetSampleRate)
{
    return fetchIRForAnalysis (factoryIndex, userIndex, bank, out, targetSampleRate, getFactoryIRs());
}

// Writes `out` only on success, so a failed call leaves the caller's buffer as it was. A factory
// index out of range is clamped, whereas a user index beyond the bank fails.
bool fetchIRForAnalysis (int factoryIndex, int userIndex, const CabCore::UserIRBank* bank,
                         juce::AudioBuffer<float>& out, double targetSampleRate,
                         const std::vector<FactoryIR>& catalogue)
{
    juce::AudioBuffer<float> ir;
    double irRate = 0.0;

    if (userIndex < 1)
    {
        // Must precede the lookup: clampFactoryIndex returns 1 even for an empty catalogue.
        if (catalogue.empty())
            return false;
        const auto& entry = catalogue[(size_t) clampFactoryIndex (factoryIndex, catalogue) - 1];
        if (entry.data == nullptr || entry.size == 0 || ! decodeEmbeddedWav (entry.data, entry.size, ir, irRate))
            return false;
    }
    else
    {
        if (bank == nullptr)
            return false;
        // `userIR` below refers into this snapshot, so it has to stay in scope until the samples
        // and rate are read.
        const auto irs = bank->snapshot();
        if (userIndex > (int) irs->size())
            return false;
        const auto& userIR = (*irs)[(size_t) userIndex - 1];
        if (! copyUserIR (userIR, ir))
            return false;
        irRate = userIR.sampleRate;
    }

    const bool normalised = normaliseIR (ir, irRate);
    // The IR's rate needs its own check, because normaliseIR also succeeds at a rate of 0 by
    // skipping the loudness step.
    if (targetSampleRate <= 0.0 || ! normalised || irRate <= 0.0)
        return false;

    // As the engine plays it: through the band limit, at the same rate too.
    juce::AudioBuffer<float> played;
    if (! resampleIR (ir, irRate, targetSampleRate, played))
        return false;

    out = std::move (played);
    return true;
}
