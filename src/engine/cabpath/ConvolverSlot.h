#pragma once

#include "resources/FactoryIRs.h"
#include "engine/cabpath/PartitionedConvolution.h"
#include "irlibrary/UserIRBank.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** Plays one cab's IR on one channel through a convolution engine (PartitionedConvolution).

    Engines are built off the audio thread (the message thread's service, or prepare),
    primed with one silent block and offered to the audio thread through a one-pointer
    atomic hand-over. The audio thread crossfades to the new engine with a raised-cosine
    curve (about 5 ms; the first engine after prepare or reset fades in over 50 ms) and
    passes replaced objects back through lock-free rings for the message thread to free.
    IR requests go through a bounded multi-producer queue; only the newest is built.
    Engines run at a fixed partition size (see PartitionedConvolution), so their cost
    does not grow with the host's prepared maximum block size. */
class ConvolverSlot
{
public:
    static constexpr int queueSize = 256;
    static constexpr int retireRingSize = 256;

    struct Request
    {
        bool isUser = false;
        int factoryIndex = 1;
        int userIndex = 0;
    };

    ConvolverSlot();
    ~ConvolverSlot();

    /** The cab's user IR bank; set before prepare. */
    void setBank (const CabCore::UserIRBank* userBank) noexcept { bank = userBank; }

    /** Factory IRs to build from; the built-in catalogue when never set. */
    void setFactoryCatalogue (const std::vector<FactoryIR>& catalogue) noexcept { factoryCatalogue = &catalogue; }

    /** Host thread, inside the processing lock. Needs a one-channel spec. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    /** Any thread, lock-free. */
    void requestFactoryIR (int index) noexcept;

    /** Puts the slot into user mode with user IR `index` (1-based) and queues it. */
    void requestUserIR (int index) noexcept;

    /** Puts the slot back into factory mode and queues its factory IR. */
    void clearUserIR() noexcept;

    /** Host thread during prepare: builds and installs the current IR at once. */
    void loadInitialIRs (int index);

    /** Message thread, inside the processing lock: builds at most one engine. */
    void serviceRequests();

    /** Audio thread: convolves the one-channel block in place. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    /** Audio thread: takes a block nobody hears into the engines' history without computing
        their output, so that the next process call sounds as if this block had been processed.
        Hand-overs, crossfades and the fade-in move on as they would in process. */
    void keepHistory (const float* input, int numSamples) noexcept;

    /** Audio thread: forgets the convolution history (a cab coming back on must not
        replay a tail from before it was switched off). */
    void clearProcessingState() noexcept;

    /** Audio thread: a request, a hand-over or retired objects wait. */
    bool hasPendingWork() const noexcept;

    /** Message thread: work it can do now, a build (once prepared, and unless a built engine
        still waits for the audio thread to take it) or retired objects to free. */
    bool hasWorkForMessageThread() const noexcept;

    void freeRetiredEngines();

    int getUserIndex() const noexcept { return userIndex.load (std::memory_order_relaxed); }
    int getFactoryIndex() const noexcept { return factoryIndex.load (std::memory_order_relaxed); }
    bool isPrepared() const noexcept { return prepared; }
    bool hasInstalledEngine() const noexcept { return hasEngine.load (std::memory_order_acquire); }

    /** Crossfade length in samples for the prepared rate. */
    int getCrossfadeLength() const noexcept { return crossfadeLength; }

    /** Partition size the engines run at since the last prepare. */
    int getPartitionSize() const noexcept { return partitionSize; }

    /** Which quarter (0 to 3) of a long IR's tail period this slot's engines are moved by when
        built, so that the tails of the convolvers one owner runs do not all finish their
        largest transforms in the same block. The owner gives each of its slots its own
        quarter before prepare; 0 when never set. */
    void setTailPhase (int quarter) noexcept { tailQuarter = quarter & 3; }

    /** Which of four places (0 to 3) between those quarters this slot's engines are moved by
        besides, so that the tails of many plug-in instances do not all finish in the same
        host block; every slot of one instance gets the same. 0 when never set. */
    void setInstancePhase (int step) noexcept { instanceStep = step & 3; }

    /** The channel whose engines share their input spectra with this slot's; before prepare. */
    void shareTransformsThrough (TransformExchange* channel) noexcept { exchange = channel; }

private:
    using Engine = PartitionedConvolution;

    struct HandOver
    {
        std::unique_ptr<Engine> engine;
    };

    struct Cell
    {
        std::atomic<uint64_t> sequence { 0 };
        Request request;
    };

    /** Its entries live apart, so that the indexes sit with the other fields read every block. */
    template <typename Object>
    struct RetireRing
    {
        std::unique_ptr<std::array<std::atomic<Object*>, retireRingSize>> entries { new std::array<std::atomic<Object*>, retireRingSize> {} };
        std::atomic<int> writeIndex { 0 };
        std::atomic<int> readIndex { 0 };

        bool push (Object* object) noexcept;
        void freeAll();
        bool hasEntries() const noexcept;
    };

    const std::vector<FactoryIR>& catalogue() const noexcept;
    int clampIndex (int index) const noexcept;

    bool enqueue (const Request& request) noexcept;
    bool dequeue (Request& request) noexcept;
    void discardQueuedRequests() noexcept;
    void enqueueOrResync (const Request& request) noexcept;

    bool isReadyToBuild() const noexcept;
    std::unique_ptr<Engine> makeFactoryEngine (int index);
    std::unique_ptr<Engine> makeUserEngine (int index);
    std::unique_ptr<Engine> makeEngine (juce::AudioBuffer<float>&& ir, double irSampleRate);
    int tailOffsetFor (const Engine& engine) const noexcept;
    std::unique_ptr<Engine> makeEngineFor (const Request& request);
    void destroyHandOver();
    void install (Engine& engine) noexcept;
    void retire (std::unique_ptr<Engine>& engine) noexcept;
    void clearFadeAndCrossfade() noexcept;

    void takeHandOver() noexcept;
    void startFadeInIfPending() noexcept;
    void applyFadeIn (float* samples, int numSamples) noexcept;
    void processCrossfade (juce::dsp::AudioBlock<float>& block) noexcept;
    void advanceCrossfade (int numSamples) noexcept;
    /** keepHistory while an engine waits, crossfades or fades in. */
    void keepHistoryThroughChanges (const float* input, int numSamples) noexcept;

    //==============================================================================
    // What the audio thread reads in every block (process and hasPendingWork): one cache line.
    alignas (64) std::atomic<HandOver*> handOver { nullptr };
    std::atomic<uint64_t> enqueuePosition { 0 };
    std::atomic<uint64_t> dequeuePosition { 0 };
    RetireRing<Engine> retiredEngines;
    RetireRing<HandOver> retiredRecords;
    std::atomic<bool> resync { false };
    std::atomic<bool> hasEngine { false };
    bool crossfading = false;
    bool fadeInPending = false;
    int standby = 1;

    // The next line: the running engines and the fades.
    std::array<std::unique_ptr<Engine>, 2> engines;
    int fadeInRemaining = 0;
    int fadeInLength = 0;
    float fadeInGain = 0.0f;
    int crossfadeLength = 0;
    int crossfadeRunLength = 0;
    int crossfadePosition = 0;
    std::vector<float> crossfadeCurve;

    const CabCore::UserIRBank* bank = nullptr;
    const std::vector<FactoryIR>* factoryCatalogue = nullptr;
    std::atomic<int> factoryIndex { 1 };
    std::atomic<int> userIndex { 0 };
    bool prepared = false;

    std::array<Cell, queueSize> cells;

    juce::AudioBuffer<float> scratch;
    juce::AudioBuffer<float> primeBuffer;
    int primeLength = 0;

    juce::dsp::ProcessSpec spec { 0.0, 0, 0 };
    int partitionSize = 0;

    int tailQuarter = 0;
    int instanceStep = 0;
    TransformExchange* exchange = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ConvolverSlot)
};
