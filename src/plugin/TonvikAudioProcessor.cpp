#include "plugin/TonvikAudioProcessor.h"

#include "plugin/EditorFactory.h"

#include "resources/FactoryIRs.h"
#include "engine/ParameterLayout.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace
{
/** Each instance made in this process takes the next of four tail places. */
int nextInstancePhase() noexcept
{
    static std::atomic<int> instancesMade { 0 };
    return instancesMade.fetch_add (1, std::memory_order_relaxed) & 3;
}
} // namespace

TonvikAudioProcessor::TonvikAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "tonvikParams", createParameterLayout()),
      rtAsync ([this] { handleAsyncUpdate(); })
{
    injectedFaults.throwIfSet (tonvik::plugin::HostEntry::construct);
    presetManager = std::make_unique<PresetManager> (apvts, "tonvikCab");

    const auto defaultPreset = presetManager->resolvePresetFile ("Factory/Default");
    if (defaultPreset.existsAsFile())
        presetManager->loadPresetFile (defaultPreset);

    for (auto& path : presetPath)
    {
        const juce::ScopedLock sl (stateLock);
        const juce::ScopedLock pl (presetPathLock);
        path = "Factory/Default";
    }

    for (int s = 0; s < 2; ++s)
    {
        slotHasBaseline[(size_t) s].store (false);
        dirtyMask[(size_t) s].store (0);
        slotDirty[(size_t) s].store (false);
        for (auto& value : baselines[(size_t) s])
            value.store (0.0f);
    }

    for (size_t i = 0; i < rawValues.size(); ++i)
    {
        const auto* source = apvts.getRawParameterValue (tonvik::ids::rawValueOrder[i]);
        rawMirror[i].store (source != nullptr ? source->load() : 0.0f);
        rawValues[i] = source != nullptr ? &rawMirror[i] : nullptr;
    }
    // The tracked parameters are listened to below; bypass only feeds the mirror.
    apvts.addParameterListener ("bypassOn", this);

    for (size_t i = 0; i < trackedParamIds.size(); ++i)
    {
        trackedParamIds[i] = tonvik::ids::trackedOrder[i];
        trackedParams[i] = apvts.getParameter (trackedParamIds[i]);
        if (trackedParams[i] != nullptr)
            apvts.addParameterListener (trackedParamIds[i], this);
    }

    for (size_t e = 0; e < cabEngines.size(); ++e)
    {
        auto& engine = cabEngines[e];
        engine.getSlot (1).setBank (&userCabs.banks[0]);
        engine.getSlot (2).setBank (&userCabs.banks[1]);
        // Four convolvers, four quarters: their long tails finish in different blocks.
        engine.setTailPhases (2 * (int) e);
    }
    setInstancePhase (nextInstancePhase());

    bindUserLibraryHooks();

    bindPresetManagerHooks();

    const auto baselineText = userCabs.createBaselineText();
    for (auto& text : cabUserBaseline)
        text = baselineText;

    // The cutoffs report their snapped values on this processor's poller.
    for (auto* parameter : getParameters())
        if (auto* cutoff = dynamic_cast<CutoffParameter*> (parameter))
        {
            cutoff->wakeThrough (&cutoffWake);
            cutoffParameters.push_back (cutoff);
        }

    // The parameter tree is brought up to date whenever it is copied, which is how this
    // processor reads it; the framework's timer that also does so two to fifty times a second
    // would wake an instance that nobody touches for nothing.
    ((juce::Timer&) apvts).stopTimer();

    // The service timer runs only while a convolver slot has work left (paceServiceTimer).
    rtAsync.start (16);
}

TonvikAudioProcessor::~TonvikAudioProcessor()
{
    // In an LV2 host the message thread is the wrapper's own, not the deleting one: stopping a
    // timer or cancelling an update there does not wait for a callback already running.
    MessageThreadExclusion::acquire();
    userCabs.shutdown();

    for (auto* cutoff : cutoffParameters)
        cutoff->wakeThrough (nullptr);
    rtAsync.stop();

    stopTimer();
    cancelPendingUpdate();
    nonParameterStateChanged.store (false);

    for (const auto& id : trackedParamIds)
        if (id.isNotEmpty())
            apvts.removeParameterListener (id, this);
    apvts.removeParameterListener ("bypassOn", this);
}

void TonvikAudioProcessor::mirrorRawValue (const juce::String& parameterID, float value) noexcept
{
    for (size_t i = 0; i < rawMirror.size(); ++i)
        if (parameterID == tonvik::ids::rawValueOrder[i])
        {
            rawMirror[i].store (value);
            return;
        }
}

float TonvikAudioProcessor::rawValueOr (int rawIndex, float fallback) const noexcept
{
    const auto* value = rawValues[(size_t) rawIndex];
    return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
}

CabParamSnapshot TonvikAudioProcessor::snapshotCabParams() const noexcept
{
    return readCabParamSnapshot (rawValues, (int) getFactoryIRs().size());
}

//==============================================================================
double TonvikAudioProcessor::getTailLengthSeconds() const
{
    auto tail = juce::jmax (userCabs.getTailSeconds (0), userCabs.getTailSeconds (1));

    if (rawValueOr (tonvik::ids::shortRoomMix, 0.0f) > 0.0f)
        tail += 1.0;

    auto rate = getSampleRate();
    if (! std::isfinite (rate))
        rate = 768000.0;
    const auto limit = 2147483646.0 / juce::jmax (rate, 768000.0);

    return (std::isfinite (tail) && tail < limit) ? tail : std::numeric_limits<double>::infinity();
}

bool TonvikAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (out.size() == 0 || out.size() > 2)
        return false;
    if (in == out)
        return true;
    return in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo();
}

void TonvikAudioProcessor::processorLayoutsChanged()
{
    sendChangeMessage();
}

juce::AudioProcessorEditor* TonvikAudioProcessor::createEditorUnguarded()
{
    return tonvik::createEditorFor (*this);
}
