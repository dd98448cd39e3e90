// The processor's real-time side: prepare, process and release.
//
// processBlock runs the chain in a fixed order, each step marked below. Work that cannot be
// heard is skipped, and every skip is off with setSkipsInaudibleWork (false), the reference the
// tests compare against:
// - dry copy: only while the bypass crossfade is away from the processed signal (needsDryCopy);
// - channel-mode mixes: not while settled on Dual Mono, where they change nothing (dualMonoSettled);
// - room: its reverbs only while the room mix is above 0 or moving (roomInUse); roomActive
//   remembers that it ran, so that it starts without a stale tail when it comes back;
// - cabs: see CabEngine::workFor (a cab off, a cab the blend silences, a delay at 0);
// - equaliser, UNMUD and the output stages skip themselves when bypassed, off or neutral.
#include "plugin/TonvikAudioProcessor.h"

#include <algorithm>

namespace
{
juce::dsp::AudioBlock<float> firstSamples (juce::AudioBuffer<float>& buffer, int numSamples)
{
    return juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, (size_t) numSamples);
}
} // namespace

void TonvikAudioProcessor::requestFactoryIRs (const CabParamSnapshot& snapshot) noexcept
{
    for (auto& engine : cabEngines)
    {
        engine.getSlot (1).requestFactoryIR (snapshot.cab1Index);
        engine.getSlot (2).requestFactoryIR (snapshot.cab2Index);
    }
}

bool TonvikAudioProcessor::roomInUse() const noexcept
{
    const auto& mix = cabEngines[0].roomMix;
    return mix.isSmoothing() || mix.getTargetValue() > 1.0e-6f;
}

void TonvikAudioProcessor::setInstancePhase (int step) noexcept
{
    for (auto& engine : cabEngines)
        engine.setInstancePhase (step);
}

void TonvikAudioProcessor::setSkipsInaudibleWork (bool shouldSkip) noexcept
{
    skipsInaudibleWork = shouldSkip;
    for (auto& engine : cabEngines)
        engine.setSkipsInaudibleWork (shouldSkip);
    cabEqualiser.setSkipsInaudibleWork (shouldSkip);
    outputStage.setSkipsInaudibleWork (shouldSkip);
}

void TonvikAudioProcessor::prepareUnguarded (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A job stuck on a slow file must not hang the host: wait a bounded time;
    // whatever finishes later is applied by the timer.
    const auto waitUntil = juce::Time::getMillisecondCounter() + (juce::uint32) maxPrepareJobWaitMs;
    while (userCabs.getNumJobs() > 0 && juce::Time::getMillisecondCounter() < waitUntil)
        juce::Thread::sleep (1);

    const juce::ScopedLock processScope (processLock);
    // Under the processing lock, so it cannot interleave with the message thread's service.
    userCabs.applyPendingResults();
    prepared = false;
    const juce::ScopedLock stateScope (stateLock);

    if (! slotsInitialised)
    {
        const auto inactive = isStateA.load() ? 1 : 0;
        if (slotBlobs[(size_t) inactive].isEmpty())
        {
            juce::MemoryBlock blob;
            saveLiveStateToSlot (blob);
            const juce::SpinLock::ScopedLockType blobScope (slotBlobLock);
            slotBlobs[(size_t) inactive].swapWith (blob);
        }
        slotsInitialised = true;
    }

    preparedBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    dryBuffer.setSize (2, preparedBlockSize, false, false, true);
    channelModeValues.resize ((size_t) preparedBlockSize);
    channelModeSettledFill = std::nanf ("");

    const bool fewerThanTwoInputs = getTotalNumInputChannels() < 2;
    channelModeRamp.reset (sampleRate, 0.03);
    channelModeRamp.setCurrentAndTargetValue (
        (fewerThanTwoInputs || rawValueOr (tonvik::ids::monoStereoMode, 0.0f) > 0.5f) ? 1.0f : 0.0f);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) preparedBlockSize, 1 };
    for (auto& engine : cabEngines)
    {
        engine.getSlot (1).setBank (&userCabs.banks[0]);
        engine.getSlot (2).setBank (&userCabs.banks[1]);
        engine.prepare (spec);
    }

    tonvik::dsp::CabEqualiser::Parameters eq;
    eq.highPass = raw (tonvik::ids::cabEqHPF);
    eq.lowPass = raw (tonvik::ids::cabEqLPF);
    eq.bypass = raw (tonvik::ids::cabEqBypass);
    for (int b = 0; b < 8; ++b)
        eq.bands[(size_t) b] = raw (tonvik::ids::eq60 + b);
    cabEqualiser.prepare (sampleRate, preparedBlockSize, eq);

    unmudStage.prepare (sampleRate, preparedBlockSize, { raw (tonvik::ids::unmudOn), raw (tonvik::ids::unmudThresh) });

    // Cleared before the snapshot, so a change landing in between is not lost.
    cabParamsChanged.store (false);
    const auto snapshot = snapshotCabParams();
    blockSnapshot = snapshot;
    for (auto& engine : cabEngines)
        engine.setParameters (snapshot, sampleRate);
    requestFactoryIRs (snapshot);
    for (auto& engine : cabEngines)
    {
        engine.getSlot (1).loadInitialIRs (snapshot.cab1Index);
        engine.getSlot (2).loadInitialIRs (snapshot.cab2Index);
    }
    roomActive = false;

    prepared = true;
    lastCabIndexes = { { snapshot.cab1Index, snapshot.cab2Index } };
    rtAsync.request();

    outputStage.prepare (sampleRate, { raw (tonvik::ids::push), raw (tonvik::ids::size), raw (tonvik::ids::outputGain),
                                       raw (tonvik::ids::clipMode), raw (tonvik::ids::bypassOn),
                                       raw (tonvik::ids::cab1On), raw (tonvik::ids::cab2On) });
}

void TonvikAudioProcessor::releaseUnguarded()
{
    const juce::ScopedLock processScope (processLock);
    prepared = false;
    cancelPendingUpdate();
    nonParameterStateChanged.store (false);
    for (auto& engine : cabEngines)
        engine.reset();
    cabEqualiser.reset();
    unmudStage.reset();
    roomActive = false;
}

void TonvikAudioProcessor::processUnguarded (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Denormals flushed; over-long blocks sliced.
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = buffer.getNumChannels();
    const auto n = buffer.getNumSamples();
    if (numChannels <= 0 || preparedBlockSize <= 0 || n <= 0)
        return;

    if (n > preparedBlockSize)
    {
        buffer.setNotClear();
        for (int start = 0; start < n; start += preparedBlockSize)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), numChannels, start,
                                            juce::jmin (n - start, preparedBlockSize));
            processUnguarded (slice, midi);
        }
        return;
    }

    // Channels: extra ones silent, a mono input duplicated.
    const bool markedClear = buffer.hasBeenCleared();
    if (! markedClear)
        for (int ch = 2; ch < numChannels; ++ch)
            buffer.clear (ch, 0, n);

    const auto k = juce::jmin (numChannels, 2);
    const bool monoInput = numChannels >= 2 && getTotalNumInputChannels() == 1;
    if (monoInput && ! markedClear)
        buffer.copyFrom (1, 0, buffer, 0, 0, n);

    // Dry copy for the bypass. The output targets first: the copy is only read while the
    // bypass crossfade is away from the processed signal.
    const auto fsBlock = (double) (float) getSampleRate();
    outputStage.setBlockTargets (fsBlock);

    if (outputStage.needsDryCopy() || ! skipsInaudibleWork)
    {
        for (int ch = 0; ch < k; ++ch)
        {
            if (markedClear)
                dryBuffer.clear (ch, 0, n);
            else
                dryBuffer.copyFrom (ch, 0, buffer, ch, 0, n);
        }
    }

    // Parameter snapshot, read again only when a cab parameter changed; cab changes go to the
    // engines and queue IR requests. The flag is consumed before the snapshot is read, so a
    // change landing in between is never lost.
    if (cabParamsChanged.load (std::memory_order_relaxed) && cabParamsChanged.exchange (false))
    {
        blockSnapshot = snapshotCabParams();
        const auto& snapshot = blockSnapshot;
        for (auto& engine : cabEngines)
            engine.setParameters (snapshot, fsBlock);

        if (snapshot.cab1Index != lastCabIndexes[0] || snapshot.cab2Index != lastCabIndexes[1])
        {
            requestFactoryIRs (snapshot);
            lastCabIndexes = { { snapshot.cab1Index, snapshot.cab2Index } };
            rtAsync.request();
        }
    }

    const auto& snapshot = blockSnapshot;

    unmudStage.setBlockParameters();
    if (eqParamsChanged.load (std::memory_order_relaxed) && eqParamsChanged.exchange (false))
        cabEqualiser.markParametersChanged();
    cabEqualiser.setBlockTargets (fsBlock);

    // Channel-mode ramp.
    const bool summed = monoInput || rawValueOr (tonvik::ids::monoStereoMode, 0.0f) > 0.5f;
    const auto modeTarget = summed ? 1.0f : 0.0f;
    if (! juce::approximatelyEqual (modeTarget, channelModeRamp.getTargetValue()))
        channelModeRamp.setTargetValue (modeTarget);
    if (channelModeRamp.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
            channelModeValues[(size_t) i] = channelModeRamp.getNextValue();
        channelModeSettledFill = std::nanf ("");
    }
    else if (! (channelModeSettledFill == channelModeRamp.getTargetValue()))
    {
        // Settled: filled once, not in every block.
        std::fill (channelModeValues.begin(), channelModeValues.end(), channelModeRamp.getTargetValue());
        channelModeSettledFill = channelModeRamp.getTargetValue();
    }
    // Settled on Dual Mono, the channel-mode mixes leave both channels as they are.
    dualMonoSettled = skipsInaudibleWork && ! channelModeRamp.isSmoothing() && channelModeRamp.getTargetValue() == 0.0f;

    // Cab engines and the room send; then equaliser, UNMUD and the output stages.
    if (numChannels == 1)
        processCabsMono (buffer, n, snapshot);
    else
        processCabsStereo (buffer, n, snapshot);

    cabEqualiser.process (buffer, n, k, getSampleRate());
    unmudStage.process (buffer, n, k, channelModeValues.data());

    for (auto& engine : cabEngines)
        if (engine.getSlot (1).hasPendingWork() || engine.getSlot (2).hasPendingWork())
            rtAsync.request();

    unmudStage.publishMeter (unmudMeterDb, unmudMeterStamp);

    const auto& power = cabEngines[0].powerSmoother;
    outputStage.process (buffer, n, k, power[0].getCurrentValue() + power[1].getCurrentValue(), dryBuffer);

    buffer.setNotClear();
}

void TonvikAudioProcessor::processCabsMono (juce::AudioBuffer<float>& buffer, int n, const CabParamSnapshot& snapshot) noexcept
{
    auto& engine = cabEngines[0];
    engine.process (firstSamples (buffer, n).getSingleChannelBlock (0), snapshot);
    engine.setRoomMix (snapshot.shortRoomMix);

    const bool inUse = roomInUse();
    if (inUse && ! roomActive)
        engine.roomReverbMono.reset(); // no stale tail from the last time the room was on
    roomActive = inUse;
    if (! inUse)
        return;

    engine.roomBufferMono.copyFrom (0, 0, buffer, 0, 0, n);
    auto roomBlock = firstSamples (engine.roomBufferMono, n);
    engine.roomReverbMono.process (juce::dsp::ProcessContextReplacing<float> (roomBlock));

    auto* x = buffer.getWritePointer (0);
    const auto* r = engine.roomBufferMono.getReadPointer (0);
    for (int i = 0; i < n; ++i)
        x[i] += r[i] * engine.roomMix.getNextValue();
}

void TonvikAudioProcessor::processCabsStereo (juce::AudioBuffer<float>& buffer, int n, const CabParamSnapshot& snapshot) noexcept
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const auto* s = channelModeValues.data();

    if (! dualMonoSettled)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto m = 0.5f * (left[i] + right[i]);
            left[i] += (m - left[i]) * s[i];
            right[i] += (m - right[i]) * s[i];
        }
    }

    auto block = firstSamples (buffer, n);
    auto& e0 = cabEngines[0];
    auto& e1 = cabEngines[1];
    e0.process (block.getSingleChannelBlock (0), snapshot);
    e1.process (block.getSingleChannelBlock (1), snapshot);
    e0.setRoomMix (snapshot.shortRoomMix);
    e1.setRoomMix (snapshot.shortRoomMix);

    const bool inUse = roomInUse();
    if (inUse && ! roomActive)
    {
        // No stale tail from the last time the room was on.
        e0.roomReverbMono.reset();
        e1.roomReverbMono.reset();
        e0.roomReverbStereo.reset();
    }
    roomActive = inUse;

    if (! inUse)
    {
        if (! dualMonoSettled)
            for (int i = 0; i < n; ++i)
                right[i] += (left[i] - right[i]) * s[i];
        return;
    }

    e0.roomBufferMono.copyFrom (0, 0, buffer, 0, 0, n);
    e1.roomBufferMono.copyFrom (0, 0, buffer, 1, 0, n);
    e0.roomBufferStereo.copyFrom (0, 0, buffer, 0, 0, n);
    e0.roomBufferStereo.clear (1, 0, n);

    auto mono0 = firstSamples (e0.roomBufferMono, n);
    auto mono1 = firstSamples (e1.roomBufferMono, n);
    auto stereo = firstSamples (e0.roomBufferStereo, n);
    e0.roomReverbMono.process (juce::dsp::ProcessContextReplacing<float> (mono0));
    e1.roomReverbMono.process (juce::dsp::ProcessContextReplacing<float> (mono1));
    e0.roomReverbStereo.process (juce::dsp::ProcessContextReplacing<float> (stereo));

    const auto* a0 = e0.roomBufferMono.getReadPointer (0);
    const auto* a1 = e1.roomBufferMono.getReadPointer (0);
    const auto* sl = e0.roomBufferStereo.getReadPointer (0);
    const auto* sr = e0.roomBufferStereo.getReadPointer (1);

    for (int i = 0; i < n; ++i)
    {
        const auto g0 = e0.roomMix.getNextValue();
        const auto g1 = e1.roomMix.getNextValue();
        const auto dualL = left[i] + g0 * a0[i];
        const auto dualR = right[i] + g1 * a1[i];
        const auto summedL = left[i] + g0 * sl[i];
        const auto summedR = left[i] + g0 * sr[i];
        left[i] = dualL + (summedL - dualL) * s[i];
        right[i] = dualR + (summedR - dualR) * s[i];
    }
}
