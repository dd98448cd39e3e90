#pragma once

#include "engine/cabpath/CabEngine.h"
#include "engine/dsp/CabEqualiser.h"
#include "engine/dsp/OutputStage.h"
#include "engine/dsp/UnmudStage.h"
#include "engine/CabParamSnapshot.h"
#include "engine/CutoffParameter.h"
#include "plugin/MessageThreadExclusion.h"
#include "plugin/MessageThreadPoller.h"
#include "engine/ParameterIds.h"
#include "plugin/CheckedStateRestore.h"
#include "plugin/EntryGuard.h"
#include "irlibrary/UserCabLibraries.h"
#include "state/MillisecondClock.h"
#include "state/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** The plug-in's processor. Its members are defined in several files of this folder:
    - TonvikAudioProcessor.cpp: construction and teardown (which keeps the message thread's
      callbacks out from its start until the last base class is gone, whatever thread deletes), bus layouts, tail, the raw-value
      mirror, the cab parameter snapshot, createEditor (which calls the editor folder's
      createEditorFor, declared in EditorFactory.h);
    - SignalChain.cpp: prepareToPlay, processBlock, releaseResources and the cab and room steps
      (the audio thread's side);
    - UpdateCycle.cpp: the parameter listener, the async update, the timers, the convolvers'
      service and cab reverts (the message thread's side), and the user-library hooks;
    - DirtyTracking.cpp: baselines and the dirty mask; SlotState.cpp: A/B slots and switching;
      SlotCopying.cpp: slot payloads, paste and copy; HostStateBlock.cpp: host state save and
      restore; PresetHooks.cpp: the preset manager's hooks;
    - GuardedEntries.cpp: the entry points hosts call, which stop every exception. */
class TonvikAudioProcessor : private zelmora::rt::MessageThreadExclusion, // first: released after every other part is gone
                             public juce::AudioProcessor,
                             public juce::ChangeBroadcaster,
                             public juce::AsyncUpdater,
                             public juce::Timer,
                             public juce::AudioProcessorValueTreeState::Listener,
                             public tonvik::CheckedStateRestore
{
public:
    TonvikAudioProcessor();
    ~TonvikAudioProcessor() override;

    const juce::String getName() const override { return "tonvik"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool restoreStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    /** An open editor learns of a new layout through a change message: it shows MONO below two inputs. */
    void processorLayoutsChanged() override;

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Message thread: resets the index of each cab whose user library fell back to its factory IR. */
    void handleCabReverts();

    /** The dirty-mask share of the parameter listener: any thread, lock-free. */
    void noteTrackedParameterChange (const juce::String& parameterID) noexcept;
    /** Rechecks slot `slot`'s dirty flag against its baseline; message thread, under stateLock. */
    void updateDirtyState (int slot);
    /** Writes the live state (parameters and user libraries) into a slot blob. */
    void saveLiveStateToSlot (juce::MemoryBlock& blob);
    /** The live user libraries written into `state`, with slot `s`'s baseline when it differs
        from them (readers take the libraries' text when there is none). */
    void writeUserCabsWithBaseline (juce::ValueTree& state, size_t s) const;

    // Settings slots A (0) and B (1); a slot number <= 0 means A. Message thread.
    bool loadSlotIntoLiveState (const juce::MemoryBlock& blob);
    /** The tree read from a slot blob made live; `setsBaseline` false when the caller sets the
        slot's user-library baseline itself. */
    bool loadSlotTreeIntoLiveState (juce::ValueTree tree, bool setsBaseline);
    void selectSlotA();
    void selectSlotB();
    void setSlotInfo (int slot, const juce::String& presetName, bool dirty, bool hasBaseline,
                      const std::vector<float>& baseline);
    void captureBaseline (int slot);
    void getSlotBaseline (int slot, std::vector<float>& out);
    juce::String formatBaseline (int slot);
    bool serialiseSlot (int slot, juce::MemoryBlock& out);
    bool isValidSlotPayload (const juce::MemoryBlock& payload);
    bool pasteSlotPayload (int slot, const juce::MemoryBlock& payload);
    bool copySlot (int from, int to);

    /** Millisecond source of the dirty-tracking ignore windows; tests replace it before use. */
    tonvik::MillisecondClock millisecondClock = tonvik::systemMillisecondClock();

    /** The cab parameters as plain values; any thread, lock-free. */
    CabParamSnapshot snapshotCabParams() const noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;
    juce::AudioProcessorValueTreeState* apvtsRef = &apvts;
    zelmora::rt::MessageThreadPoller rtAsync;

    std::atomic<bool> dirtyRecheckPending { false };
    std::array<std::atomic<uint64_t>, 2> dirtyMask { { 0, 0 } };
    /** Every parameter's plain value, read where the audio thread reads them: it points into
        `rawMirror`. */
    std::array<std::atomic<float>*, tonvik::ids::numRaw> rawValues {};

    std::array<juce::MemoryBlock, 2> slotBlobs;
    juce::SpinLock slotBlobLock;
    std::atomic<bool> isStateA { true };
    juce::CriticalSection stateLock;
    std::atomic<int> uiShortcutsEnabled { 1 };
    bool slotsInitialised = false;

    std::unique_ptr<PresetManager> presetManager;
    std::array<juce::String, 2> presetPath { { "Factory/Default", "Factory/Default" } };
    std::array<std::atomic<bool>, 2> slotDirty { { false, false } };
    // Read by the editor while the state code writes them, hence atomics.
    std::array<std::atomic<bool>, 2> slotHasBaseline { { false, false } };
    std::array<std::array<std::atomic<float>, tonvik::ids::numTracked>, 2> baselines {};
    std::array<juce::String, tonvik::ids::numTracked> trackedParamIds;
    std::array<juce::RangedAudioParameter*, tonvik::ids::numTracked> trackedParams {};
    std::vector<CutoffParameter*> cutoffParameters;
    std::atomic<uint32_t> dirtyIgnoreUntil { 0 };
    std::atomic<bool> nonParameterStateChanged { false };
    juce::CriticalSection presetPathLock;
    int preparedBlockSize = 0;

    UserCabLibraries userCabs;
    std::array<juce::String, 2> cabUserBaseline;
    std::atomic<bool> userCabsChanged { false };
    std::atomic<int> pendingCabReverts { 0 };
    std::atomic<int> cabRevertNotices { 0 };

    std::array<CabEngine, 2> cabEngines;

    juce::CriticalSection processLock;
    bool prepared = false;
    std::atomic<bool> cabParamsChanged { true };
    std::atomic<bool> eqParamsChanged { true };
    std::array<int, 2> lastCabIndexes { { -1, -1 } };
    /** The cab parameters as the blocks use them, read again only after cabParamsChanged. */
    CabParamSnapshot blockSnapshot;
    std::atomic<float> unmudMeterDb { 0.0f };
    std::atomic<int> unmudMeterStamp { 0 };

    juce::AudioBuffer<float> dryBuffer;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> channelModeRamp;
    std::vector<float> channelModeValues;
    /** The value every entry of channelModeValues holds since the ramp settled; NaN while it moves. */
    float channelModeSettledFill = std::nanf ("");
    tonvik::dsp::CabEqualiser cabEqualiser;
    tonvik::dsp::UnmudStage unmudStage;
    tonvik::dsp::OutputStage outputStage;
    bool roomActive = false;
    bool dualMonoSettled = false;

    /** With false, every stage also runs where nothing of it can be heard; for measuring the skips. */
    void setSkipsInaudibleWork (bool shouldSkip) noexcept;
    bool skipsInaudibleWork = true;

    /** The place (0 to 3) this instance's long convolution stages take in their period, so that
        many instances do not all finish theirs in the same block; each instance takes the next
        one when made. Before prepareToPlay; for comparing two instances sample for sample. */
    void setInstancePhase (int step) noexcept;

    /** Longest wait in prepareToPlay for user-IR jobs; later results arrive with the timer. */
    static constexpr int maxPrepareJobWaitMs = 2000;

private:
    const tonvik::plugin::InjectedFaults injectedFaults = tonvik::plugin::InjectedFaults::fromEnvironment();
    /** Set when prepareToPlay threw: what it left half made is not used, blocks are silent until
        a preparation succeeds. Hosts never prepare and process at the same time. */
    bool preparationFailed = false;
    void prepareUnguarded (double sampleRate, int maximumExpectedSamplesPerBlock);
    void releaseUnguarded();
    void processUnguarded (juce::AudioBuffer<float>&, juce::MidiBuffer&);
    juce::AudioProcessorEditor* createEditorUnguarded();
    void saveStateUnguarded (juce::MemoryBlock& destData);
    bool restoreStateUnguarded (const void* data, int sizeInBytes);

    /** The parameters' plain values side by side, kept by parameterChanged: a block reads two
        cache lines here instead of one line in each parameter's own object. */
    alignas (64) std::array<std::atomic<float>, tonvik::ids::numRaw> rawMirror {};
    void mirrorRawValue (const juce::String& parameterID, float value) noexcept;

    float rawValueOr (int rawIndex, float fallback) const noexcept;
    void selectSlot (int slot);
    void raiseDirtyIgnoreWindow (juce::uint32 durationMs);
    void bindPresetManagerHooks();
    const std::atomic<float>* raw (int rawIndex) const noexcept { return rawValues[(size_t) rawIndex]; }
    void bindUserLibraryHooks();
    void requestFactoryIRs (const CabParamSnapshot& snapshot) noexcept;
    void serviceConvolvers();
    /** The service timer runs every 50 ms while a convolver slot has work for the message thread, and not at all otherwise. */
    void paceServiceTimer();
    static constexpr int serviceBusyMs = 50;

    /** The cutoffs' snapped-value reports are served on this processor's poller. */
    struct CutoffWake final : CutoffParameter::Waker
    {
        explicit CutoffWake (zelmora::rt::MessageThreadPoller& p) : poller (p) {}
        void requestReport() noexcept override { poller.request(); }
        zelmora::rt::MessageThreadPoller& poller;
    };
    CutoffWake cutoffWake { rtAsync };
    void processCabsMono (juce::AudioBuffer<float>& buffer, int numSamples, const CabParamSnapshot& snapshot) noexcept;
    void processCabsStereo (juce::AudioBuffer<float>& buffer, int numSamples, const CabParamSnapshot& snapshot) noexcept;
    bool roomInUse() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvikAudioProcessor)
};
