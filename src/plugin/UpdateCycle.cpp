// The processor's update cycle: requests are raised at once on any thread with
// atomic flags and lock-free queues, and served later on the message thread.
#include "plugin/TonvikAudioProcessor.h"

void TonvikAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    injectedFaults.throwIfSet (tonvik::plugin::HostEntry::parameterChange);

    // Before any flag below is raised, so the audio thread never sees a flag with a stale value.
    mirrorRawValue (parameterID, newValue);
    if (parameterID == "bypassOn")
        return;

    if (parameterID.startsWith ("cabEq") || parameterID.startsWith ("eq") || parameterID == "unmudThresh")
        eqParamsChanged.store (true);
    else if (parameterID.startsWith ("cab") || parameterID.contains ("Room"))
        cabParamsChanged.store (true);

    if (parameterID == "cab1Index" || parameterID == "cab2Index")
    {
        requestFactoryIRs (snapshotCabParams());
        rtAsync.request();
    }

    noteTrackedParameterChange (parameterID);

    dirtyRecheckPending.store (true);
    rtAsync.request();
}

void TonvikAudioProcessor::serviceConvolvers()
{
    const juce::ScopedLock processScope (processLock);
    userCabs.applyPendingResults();
    if (! prepared)
        return;
    for (auto& engine : cabEngines)
    {
        engine.getSlot (1).serviceRequests();
        engine.getSlot (2).serviceRequests();
    }
}

void TonvikAudioProcessor::handleAsyncUpdate()
{
    for (auto* cutoff : cutoffParameters)
        cutoff->reportSnappedValueIfRequested();

    if (userCabsChanged.exchange (false))
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));

    if (dirtyRecheckPending.exchange (false))
    {
        const juce::ScopedLock stateScope (stateLock);
        updateDirtyState (isStateA.load() ? 0 : 1);
    }

    if (nonParameterStateChanged.exchange (false))
        sendChangeMessage();

    serviceConvolvers();
    handleCabReverts();
    paceServiceTimer();
}

void TonvikAudioProcessor::timerCallback()
{
    serviceConvolvers();
    handleCabReverts();
    paceServiceTimer();
}

void TonvikAudioProcessor::paceServiceTimer()
{
    // Every request also reaches the poller; this timer only finishes work left behind, so it
    // runs only while some is. An engine waiting for the audio thread is not such work: once
    // taken, the audio thread asks for the rest itself.
    bool busy = false;
    for (auto& engine : cabEngines)
        busy = busy || engine.getSlot (1).hasWorkForMessageThread() || engine.getSlot (2).hasWorkForMessageThread();
    if (! busy)
        stopTimer();
    else if (! isTimerRunning())
        startTimer (serviceBusyMs);
}

void TonvikAudioProcessor::handleCabReverts()
{
    const auto bits = pendingCabReverts.exchange (0);
    if (bits == 0)
        return;

    const auto resetIndex = [this] (const char* id)
    {
        if (auto* parameter = apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    };
    if ((bits & 1) != 0)
        resetIndex ("cab1Index");
    if ((bits & 2) != 0)
        resetIndex ("cab2Index");

    cabRevertNotices.fetch_or (bits);
    nonParameterStateChanged.store (true);
    rtAsync.request();
}

void TonvikAudioProcessor::bindUserLibraryHooks()
{
    userCabs.onSelectionChanged = [this] (int cab, int index)
    {
        if (index > 0)
        {
            for (auto& engine : cabEngines)
                engine.requestUserIR (cab, index);
        }
        else
        {
            const bool inUserMode = cabEngines[0].getSlot (cab).getUserIndex() > 0
                                 || cabEngines[1].getSlot (cab).getUserIndex() > 0;
            if (inUserMode)
                for (auto& engine : cabEngines)
                    engine.clearUserIR (cab);
        }
        dirtyRecheckPending.store (true);
        nonParameterStateChanged.store (true);
        rtAsync.request();
    };

    userCabs.onResultsReady = [this]
    {
        nonParameterStateChanged.store (true);
        rtAsync.request();
    };

    userCabs.onCabReverted = [this] (int cab)
    {
        pendingCabReverts.fetch_or (cab == 2 ? 2 : 1);
        nonParameterStateChanged.store (true);
        rtAsync.request();
    };

    userCabs.onUserCabsChanged = [this]
    {
        userCabsChanged.store (true);
        nonParameterStateChanged.store (true);
        rtAsync.request();
    };
}
