/*
 * Connects the host to the parameter tree, the presets and the user cabs. Parameter changes and
 * cab callbacks raise atomic flags and then rtAsync.pending; handleAsyncUpdate takes the flags
 * later and does the slower work, such as rechecking the dirty state and sending the change
 * message. Finished cab results are applied under processLock, both there and in timerCallback.
 * The audio callback itself takes no lock.
 */
#include "engine/TonvikAudioProcessor.h"

#include "engine/FactoryIRs.h"
#include "engine/ParameterLayout.h"

#include <cmath>
#include <limits>

TonvikAudioProcessor::TonvikAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "tonvikParams", createParameterLayout()),
      rtAsync ([this] { handleAsyncUpdate(); })
{
    presetManager = std::make_unique<PresetManager> (apvts, "tonvikCab");

    // Loaded before the listeners below are registered, so parameter changes made by the preset do
    // not reach parameterChanged.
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

    // The pointers are looked up once, in the order of rawValueOrder, so an index into that table
    // is also an index here. An unknown ID leaves a null pointer, for which rawValueOr returns its
    // fallback.
    for (size_t i = 0; i < rawValues.size(); ++i)
        rawValues[i] = apvts.getRawParameterValue (tonvik::ids::rawValueOrder[i]);

    for (size_t i = 0; i < trackedParamIds.size(); ++i)
    {
        trackedParamIds[i] = tonvik::ids::trackedOrder[i];
        trackedParams[i] = apvts.getParameter (trackedParamIds[i]);
        if (trackedParams[i] != nullptr)
            apvts.addParameterListener (trackedParamIds[i], this);
    }

    for (auto& engine : cabEngines)
    {
        engine.getSlot (1).setBank (&userCabs.banks[0]);
        engine.getSlot (2).setBank (&userCabs.banks[1]);
    }

    // The cab callbacks only set flags, with pending last so that whoever sees it also sees the
    // reason. A new selection additionally asks for a dirty recheck.
    userCabs.onSelectionChanged = [this] (int, int)
    {
        dirtyRecheckPending.store (true);
        nonParameterStateChanged.store (true);
        rtAsync.pending.store (true);
    };
    userCabs.onResultsReady = [this]
    {
        nonParameterStateChanged.store (true);
        rtAsync.pending.store (true);
    };
    userCabs.onCabReverted = [this] (int cab)
    {
        // Bits accumulate: cab 2 adds 2 and any other cab adds 1, so reverting both gives 3.
        pendingCabReverts.fetch_or (cab == 2 ? 2 : 1);
        nonParameterStateChanged.store (true);
        rtAsync.pending.store (true);
    };
    userCabs.onUserCabsChanged = [this]
    {
        userCabsChanged.store (true);
        nonParameterStateChanged.store (true);
        rtAsync.pending.store (true);
    };

    presetManager->onSaveState = [] (juce::ValueTree&) {};
    presetManager->onLoadState = [] (const juce::ValueTree&) { return true; };

    const auto baselineText = userCabs.createBaselineText();
    for (auto& text : cabUserBaseline)
        text = baselineText;

    // Started last, because the timer callbacks use the members set up above.
    rtAsync.startTimer (16);
    startTimer (50);
}

TonvikAudioProcessor::~TonvikAudioProcessor()
{
    // The cab callbacks write to members of this object, so userCabs is shut down before anything
    // else is taken apart.
    userCabs.shutdown();

    rtAsync.stopTimer();
    rtAsync.pending.store (false);

    stopTimer();
    cancelPendingUpdate();
    nonParameterStateChanged.store (false);

    for (const auto& id : trackedParamIds)
        if (id.isNotEmpty())
            apvts.removeParameterListener (id, this);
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
void TonvikAudioProcessor::prepareToPlay (double, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (processLock);
    preparedBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    slotsInitialised = true;
    prepared = true;
}

void TonvikAudioProcessor::releaseResources()
{
    const juce::ScopedLock sl (processLock);
    prepared = false;
}

void TonvikAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numIn = getTotalNumInputChannels();
    const auto numOut = getTotalNumOutputChannels();

    if (numIn == 1 && numOut > 1 && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());

    // With one input the clearing starts at channel 2, so the copy just made in channel 1
    // survives. With no input it starts at 0 and silences the whole buffer.
    for (auto ch = juce::jmax (numIn, numIn == 1 ? 2 : numIn); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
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
    // Keeps tail times sample rate within a 32-bit integer. The rate counts as at least 768000,
    // which puts the limit near 2796 s for any lower rate; a longer or non-finite tail is reported
    // as infinite.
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

juce::AudioProcessorEditor* TonvikAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

//==============================================================================
void TonvikAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void TonvikAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Data that does not parse, or whose root tag differs from the state's type, is ignored and
    // the current state stays.
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (apvts.state.getType()))
            apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

//==============================================================================
void TonvikAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // An ID starting with "cabEq" also starts with "cab", so the EQ test must come first or those
    // changes would be flagged as cab changes.
    if (parameterID.startsWith ("cabEq") || parameterID.startsWith ("eq") || parameterID == "unmudThresh")
        eqParamsChanged.store (true);
    else if (parameterID.startsWith ("cab") || parameterID.contains ("Room"))
        cabParamsChanged.store (true);

    noteTrackedParameterChange (parameterID);

    dirtyRecheckPending.store (true);
    rtAsync.pending.store (true);
}

void TonvikAudioProcessor::handleAsyncUpdate()
{
    // Each exchange clears its flag before the work is done, so a change arriving meanwhile sets
    // it again for a later pass.
    if (userCabsChanged.exchange (false))
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));

    if (dirtyRecheckPending.exchange (false))
    {
        // Released at the end of this block, before processLock is taken, so the two locks are not
        // held together here.
        const juce::ScopedLock sl (stateLock);
        updateDirtyState (isStateA.load() ? 0 : 1);
    }

    if (nonParameterStateChanged.exchange (false))
        sendChangeMessage();

    const juce::ScopedLock sl (processLock);
    userCabs.applyPendingResults();
}

void TonvikAudioProcessor::timerCallback()
{
    // Runs on each tick without consulting the flags, so results are also picked up when no update
    // is pending.
    const juce::ScopedLock sl (processLock);
    userCabs.applyPendingResults();
}
