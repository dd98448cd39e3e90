#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tonvik::test
{
/** A light processor with a few parameters, for editor-base tests that need no engine. */
class ToolkitTestProcessor : public juce::AudioProcessor
{
public:
    explicit ToolkitTestProcessor (int numParameters = 10)
    {
        for (int i = 0; i < numParameters; ++i)
            addParameter (new juce::AudioParameterFloat (juce::ParameterID ("p" + juce::String (i), 1),
                                                         "P" + juce::String (i), 0.0f, 1.0f, 0.5f));
    }

    /** Constructs a processor as the given wrapper would. */
    static std::unique_ptr<ToolkitTestProcessor> make (juce::AudioProcessor::WrapperType type, int numParameters = 10)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto p = std::make_unique<ToolkitTestProcessor> (numParameters);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return p;
    }

    const juce::String getName() const override { return "toolkit-test"; }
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
};
} // namespace tonvik::test
