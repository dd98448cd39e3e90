#pragma once

// Loading the built plug-ins through JUCE's hosting, and judging them by what they do.
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace tonvik::hosting
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** The built VST3 bundle and the folder that holds the built LV2 bundle. */
juce::File vst3Bundle();
juce::File lv2Folder();

std::unique_ptr<juce::AudioPluginInstance> loadVst3();
std::unique_ptr<juce::AudioPluginInstance> loadLv2();

/** The first parameter whose name starts with `nameStart`, or nullptr. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& nameStart);

bool allFinite (const juce::AudioBuffer<float>& buffer);

/** A few silent blocks with the message loop running in between, so that parameter
    changes travel both ways between host and plug-in. */
void settle (juce::AudioPluginInstance& plugin);

/** Left channel of a fixed noise burst and its tail through a freshly prepared plug-in. */
std::vector<float> render (juce::AudioPluginInstance& plugin);

double largestDifference (const std::vector<float>& a, const std::vector<float>& b);
bool allFinite (const std::vector<float>& samples);

/** A shown native window of this process, as a host window an editor is embedded in. */
std::unique_ptr<juce::Component> makeHostWindow (int width, int height);

/** Every parameter's normalised value, in the host's order. */
std::vector<float> parameterValues (juce::AudioPluginInstance& plugin);
} // namespace tonvik::hosting
