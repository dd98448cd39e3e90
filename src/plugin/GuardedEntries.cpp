// The entry points a host reaches through the plug-in's wrappers. An exception thrown inside
// ends here: a block that threw is silent, a state that threw is refused, an editor that threw
// is not made.
#include "plugin/TonvikAudioProcessor.h"

using tonvik::plugin::HostEntry;
using tonvik::plugin::runStoppingExceptions;

void TonvikAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    preparationFailed = ! runStoppingExceptions ([&] {
        injectedFaults.throwIfSet (HostEntry::prepare);
        prepareUnguarded (sampleRate, maximumExpectedSamplesPerBlock);
    });
}

void TonvikAudioProcessor::releaseResources()
{
    runStoppingExceptions ([&] {
        injectedFaults.throwIfSet (HostEntry::release);
        releaseUnguarded();
    });
}

void TonvikAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto processed = ! preparationFailed && runStoppingExceptions ([&] {
        injectedFaults.throwIfSet (HostEntry::process);
        processUnguarded (buffer, midi);
    });
    if (! processed)
        buffer.clear();
}

juce::AudioProcessorEditor* TonvikAudioProcessor::createEditor()
{
    juce::AudioProcessorEditor* editor = nullptr;
    runStoppingExceptions ([&] {
        injectedFaults.throwIfSet (HostEntry::createEditor);
        editor = createEditorUnguarded();
    });
    return editor;
}

void TonvikAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A state that could not be made is handed over empty, never in part.
    juce::MemoryBlock state;
    if (runStoppingExceptions ([&] {
            injectedFaults.throwIfSet (HostEntry::saveState);
            saveStateUnguarded (state);
        }))
        destData.swapWith (state);
    else
        destData.reset();
}

void TonvikAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreStateInformation (data, sizeInBytes);
}

bool TonvikAudioProcessor::restoreStateInformation (const void* data, int sizeInBytes)
{
    auto applied = false;
    runStoppingExceptions ([&] {
        injectedFaults.throwIfSet (HostEntry::restoreState);
        applied = restoreStateUnguarded (data, sizeInBytes);
    });
    return applied;
}
