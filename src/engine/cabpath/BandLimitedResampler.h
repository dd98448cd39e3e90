#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The band limit every IR is played through, resampled or not: a causal minimum-phase
    low-pass defined in continuous time (flat to 17 kHz, 100 dB down from 22.05 kHz), so
    that an IR from a file of any rate, played at any rate, reaches the engine with the
    same small delay and the same magnitude up to 17 kHz as its file. Being causal, it
    leaves nothing before the IR's first sample for a zero-latency player to drop.

    Below 44.1 kHz (the lower of the file's and the played rate) the filter is stretched in
    time to keep under that rate's Nyquist frequency. Everything here allocates: never call
    it on the audio thread. */
namespace bandlimit
{
/** The filter's impulse response h(t), in 1/seconds (unit gain at DC: its integral is 1). */
class MinimumPhaseLowpass
{
public:
    /** Designed once per process, on first use (a few tens of milliseconds). */
    static const MinimumPhaseLowpass& shared();

    /** h(t) for t in seconds; 0 outside the support. */
    double at (double seconds) const noexcept;

    /** out[j] = gain * h(start + j * step) for j < count (seconds). */
    void sample (float* out, int count, double start, double step, double gain) const noexcept;

    /** Length of the support from t = 0, in seconds. */
    double duration() const noexcept;

    /** Group delay at low frequencies (the first moment of h), in seconds. */
    double lowFrequencyDelay() const noexcept { return delay; }

private:
    MinimumPhaseLowpass();

    std::vector<float> table; // h at tableRate
    double delay = 0.0;
};

/** How far the filter is stretched for these rates: 1 at 44.1 kHz and above, less below. */
double timeScaleFor (double inputRate, double outputRate) noexcept;

/** Delay the band limit gives an IR played from `inputRate` at `outputRate`, in seconds. */
double delayFor (double inputRate, double outputRate) noexcept;

/** Samples of every channel of `in` (at `inputRate`) filtered by the band limit at the times
    of `outputRate`: sample n of the input lands at n * outputRate / inputRate plus the delay,
    amplitudes as they are (a constant stays that constant). The output runs until the
    filter's response to the last input sample has ended. False when a rate is not positive
    or finite, `in` is empty, or the rates are far beyond audio ones (the filter would span
    millions of samples). */
bool resample (const juce::AudioBuffer<float>& in, double inputRate, double outputRate, juce::AudioBuffer<float>& out);
} // namespace bandlimit
