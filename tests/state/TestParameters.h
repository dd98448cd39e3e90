#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tonvik::test
{
/** A bare processor holding the plug-in's full parameter set ("tonvikParams"), so the preset
    and tree code can be exercised without the signal chain. */
class ParameterHost final : public juce::AudioProcessor
{
public:
    ParameterHost();

    const juce::String getName() const override { return "host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    /** Plain value of a parameter. */
    float plain (const juce::String& id) const;
    /** Sets a parameter by plain value. */
    void set (const juce::String& id, float plainValue);
    /** Every parameter's normalised value, in parameter order. */
    juce::Array<float> snapshot() const;

    juce::AudioProcessorValueTreeState apvts;
};

/** The parameter IDs in layout order. */
juce::StringArray layoutOrder();
} // namespace tonvik::test
