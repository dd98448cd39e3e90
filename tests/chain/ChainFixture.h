#pragma once

#include "plugin/TonvikAudioProcessor.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace tonvik::test
{
/** A prepared processor fed whole signals block by block, with the message thread's
    service run between blocks as its timers would. */
struct ChainFixture
{
    explicit ChainFixture (double rate = 48000.0, int block = 128, int inputs = 2, int outputs = 2)
        : sampleRate (rate), blockSize (block)
    {
        processor = std::make_unique<TonvikAudioProcessor>();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (inputs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        layout.outputBuses.add (outputs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        processor->setBusesLayout (layout);
    }

    void set (const char* id, float plainValue)
    {
        auto* parameter = processor->apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    void prepare()
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        service();
    }

    void service()
    {
        processor->rtAsync.timerCallback();
        processor->timerCallback();
    }

    /** Processes `channels` in place in blocks of `hostBlock` samples (default: the prepared size). */
    void run (std::vector<std::vector<float>>& channels, int hostBlock = 0)
    {
        const auto length = (int) channels.front().size();
        const auto step = hostBlock > 0 ? hostBlock : blockSize;
        std::vector<float*> pointers (channels.size());
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += step)
        {
            const auto n = std::min (step, length - start);
            for (size_t ch = 0; ch < channels.size(); ++ch)
                pointers[ch] = channels[ch].data() + start;
            juce::AudioBuffer<float> view (pointers.data(), (int) channels.size(), n);
            processor->processBlock (view, midi);
            service();
        }
    }

    double sampleRate;
    int blockSize;
    std::unique_ptr<TonvikAudioProcessor> processor;
};

/** Settings under which every stage after the cabs passes the signal unchanged. */
inline void setNeutralStages (ChainFixture& f)
{
    f.set ("cabEqBypass", 1.0f);
    f.set ("unmudOn", 0.0f);
    f.set ("push", 0.0f);
    f.set ("size", 0.0f);
    f.set ("outputGain", 0.0f);
    f.set ("clipMode", 0.0f);
    f.set ("shortRoomMix", 0.0f);
    f.set ("bypassOn", 0.0f);
}
} // namespace tonvik::test
