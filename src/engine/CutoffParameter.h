#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** A filter cutoff on a whole-hertz range. A host value between two legal values is
    snapped on arrival, as for any ranged parameter, and the snapped value is then
    reported back to the host from the message thread, so that what the host shows,
    what is heard, what is saved and what is restored are the same value.
    The report runs on the owner's message-thread poller: the owner hands over a
    waker that requests the poller and calls `reportSnappedValueIfRequested` on each run. */
class CutoffParameter final : public juce::AudioParameterFloat,
                              private juce::AudioProcessorParameter::Listener
{
public:
    CutoffParameter (const juce::ParameterID& id, const juce::String& name, juce::NormalisableRange<float> range,
                     float defaultValue, const juce::AudioParameterFloatAttributes& attributes);
    ~CutoffParameter() override;

    /** Asked from any thread, the audio thread included: no lock, no allocation. */
    struct Waker
    {
        virtual ~Waker() = default;
        virtual void requestReport() noexcept = 0;
    };

    /** The waker asked with each report request; nullptr detaches the owner. */
    void wakeThrough (Waker* waker) noexcept;

    /** Message thread: tells the host the snapped value when a snap is waiting. */
    void reportSnappedValueIfRequested();

private:
    float snappedValue() const;
    void parameterValueChanged (int, float requestedValue) override;
    void parameterGestureChanged (int, bool) override {}

    std::atomic<bool> reportRequested { false };
    std::atomic<Waker*> reportWaker { nullptr };
};
