#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

class TonvikAudioProcessor;

/** The per-user switch for the editor's keyboard shortcuts, shared by every instance:
    a two-byte file ("1\n" or "0\n") and a registry of open editors that hear a change at once.
    Message thread only. */
namespace zlmUiShortcuts
{
/** One per open editor. */
struct Subscription
{
    ~Subscription();

    std::atomic<int>* target = nullptr;
    juce::String productName;
    int kind = juce::AudioProcessor::wrapperType_Undefined;
    std::function<void()> onChange;
};

juce::File getPreferenceFile (const juce::String& productName);

/** Sets the processor's value (3 on, 2 off), writes the file and, outside the Standalone,
    pushes the value to every other subscribed instance of the same wrapper type. */
void setEnabled (TonvikAudioProcessor& processor, bool on);
void setEnabled (std::atomic<int>& value, juce::AudioProcessor::WrapperType kind, bool on,
                 const juce::String& productName = "tonvik");

/** Editor construction: applies a valid preference file to `value` (3 or 2); anything else leaves it. */
void readPreference (std::atomic<int>& value, const juce::String& productName = "tonvik");

/** Editor construction: unless the wrapper is the Standalone, fills and registers `subscription`. */
void subscribe (Subscription& subscription, std::atomic<int>& value, juce::AudioProcessor::WrapperType kind,
                std::function<void()> onChange, const juce::String& productName = "tonvik");
void subscribe (Subscription& subscription, TonvikAudioProcessor& processor, std::function<void()> onChange);

void removeSubscription (Subscription* subscription);
} // namespace zlmUiShortcuts
