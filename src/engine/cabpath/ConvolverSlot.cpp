/*
 * Plays one channel through a cabinet impulse response and swaps that response while audio runs.
 * Requests go into a lock-free queue, with the wanted indexes also kept in atomics, and
 * serviceRequests reduces them to the newest one, builds an engine for it and leaves that in the
 * single hand-over pointer. The audio side takes it at the start of a block: the first engine
 * fades in, a later one goes to the standby place and is crossfaded with the running one. Engines
 * and records it has finished with travel back through retire rings, so building and freeing stay
 * off the audio thread. prepare must succeed before anything can be built.
 */
#include "engine/cabpath/ConvolverSlot.h"

#include "engine/cabpath/IRPreparation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace
{
constexpr double fadeInSeconds = 0.05;
constexpr int minimumCurveEntries = 2040;
// Tails with a period below this many samples are staggered by instance alone; from here up
// tailOffsetFor also uses the quarter.
constexpr int minimumStaggeredTailPeriod = 4096;

/** The built-in factory IRs decoded, normalised and brought to a session rate, the most recent
    kept for the process up to a bound on their size: every channel builds the same IR for a cab
    change, and users go back and forth between cabs. Never used on the audio thread. */
class FactoryIRsAtRate
{
public:
    // A function-local static is constructed once even when several threads arrive together, and
    // every slot in the process shares it.
    static FactoryIRsAtRate& instance()
    {
        static FactoryIRsAtRate cache;
        return cache;
    }

    /** The IR of `entry` as an engine at `sampleRate` plays it; nullptr when it cannot be read. */
    std::shared_ptr<const juce::AudioBuffer<float>> get (const FactoryIR& entry, double sampleRate)
    {
        // The key is the address of the embedded data, not its content, so the same IR at two
        // session rates takes two entries.
        const Key key { entry.data, sampleRate };
        {
            // The lock covers the lookup only. Decoding and resampling run between the two locked
            // sections, so a slow build does not hold up another slot's lookup.
            const std::lock_guard<std::mutex> hold (lock);
            if (auto found = irs.find (key); found != irs.end())
            {
                found->second.lastUse = ++uses;
                return found->second.ir;
            }
        }

        juce::AudioBuffer<float> decoded;
        double irSampleRate = 0.0;
        auto atRate = std::make_shared<juce::AudioBuffer<float>>();
        // A failure at any of the three steps returns before anything is stored, so a later call
        // for the same key tries again from the start.
        if (! decodeEmbeddedWav (entry.data, entry.size, decoded, irSampleRate) || ! normaliseIR (decoded, irSampleRate)
            || ! PartitionedConvolution::irAtRate (decoded, irSampleRate, sampleRate, *atRate))
            return {};

        const std::lock_guard<std::mutex> hold (lock);
        irs[key] = { atRate, ++uses };
        keptSamples += (size_t) atRate->getNumSamples();
        // Evicts the least recently used entries until the total is within the bound. The entry
        // just added carries the highest use count, so it survives, and the size check keeps it
        // even when it exceeds the bound alone. An evicted IR stays valid for callers that still
        // hold its shared pointer.
        while (keptSamples > maxKeptSamples && irs.size() > 1)
        {
            auto oldest = irs.begin();
            for (auto i = irs.begin(); i != irs.end(); ++i)
                if (i->second.lastUse < oldest->second.lastUse)
                    oldest = i;
            keptSamples -= (size_t) oldest->second.ir->getNumSamples();
            irs.erase (oldest);
        }
        return atRate;
    }

private:
    // 1048576 samples per channel of IR, about 21.8 seconds at 48 kHz.
    static constexpr size_t maxKeptSamples = size_t { 1 } << 20;

    using Key = std::pair<const void*, double>;
    struct Entry
    {
        std::shared_ptr<const juce::AudioBuffer<float>> ir;
        // The value of the `uses` counter at the last lookup or insertion: an order, not a time.
        uint64_t lastUse = 0;
    };

    // Guards the map, the sample total and the use counter.
    std::mutex lock;
    std::map<Key, Entry> irs;
    size_t keptSamples = 0;
    uint64_t uses = 0;
};
} // namespace

//==============================================================================
template <typename Object>
bool ConvolverSlot::RetireRing<Object>::push (Object* object) noexcept
{
    // Only the pushing thread writes writeIndex, so it can read it relaxed. The acquire on
    // readIndex below pairs with the release in freeAll, which shows that the place has been
    // emptied.
    const auto w = writeIndex.load (std::memory_order_relaxed);
    const auto next = (w + 1) % retireRingSize;
    if (next == readIndex.load (std::memory_order_acquire))
        return false;

    (*entries)[(size_t) w].store (object, std::memory_order_relaxed);
    // Published after the entry is stored, so a reader that sees the new index also sees the
    // pointer. One place stays empty, since equal indexes mean an empty ring: it holds
    // retireRingSize - 1 objects.
    writeIndex.store (next, std::memory_order_release);
    return true;
}

// Deletes everything pushed before writeIndex was read; later pushes wait for the next call. Must
// run on one thread at a time and never on the audio thread.
template <typename Object>
void ConvolverSlot::RetireRing<Object>::freeAll()
{
    auto r = readIndex.load (std::memory_order_relaxed);
    const auto w = writeIndex.load (std::memory_order_acquire);
    while (r != w)
    {
        delete (*entries)[(size_t) r].exchange (nullptr, std::memory_order_acq_rel);
        r = (r + 1) % retireRingSize;
        // Moved on after each deletion, so the pushing side gets places back while the loop still
        // runs.
        readIndex.store (r, std::memory_order_release);
    }
}

template <typename Object>
bool ConvolverSlot::RetireRing<Object>::hasEntries() const noexcept
{
    return writeIndex.load (std::memory_order_acquire) != readIndex.load (std::memory_order_acquire);
}

//==============================================================================
ConvolverSlot::ConvolverSlot()
{
    // Sequence k in cell k marks it as free for the producer that claims position k, which is the
    // first lap of the queue.
    for (size_t k = 0; k < cells.size(); ++k)
        cells[k].sequence.store (k, std::memory_order_relaxed);
}

ConvolverSlot::~ConvolverSlot()
{
    prepared = false;
    crossfading = false;
    // The hand-over and the rings hold raw pointers, so what is still in them has to be deleted by
    // hand.
    destroyHandOver();
    freeRetiredEngines();
    engines[0].reset();
    engines[1].reset();
}

const std::vector<FactoryIR>& ConvolverSlot::catalogue() const noexcept
{
    return factoryCatalogue != nullptr ? *factoryCatalogue : getFactoryIRs();
}

int ConvolverSlot::clampIndex (int index) const noexcept
{
    return clampFactoryIndex (index, catalogue());
}

//==============================================================================
// Bounded multi-producer queue: each cell carries a sequence number that tells
// producers and the single consumer whose turn it is.

bool ConvolverSlot::enqueue (const Request& request) noexcept
{
    // Safe to call from several threads. Returns false without waiting when the queue is full.
    auto position = enqueuePosition.load (std::memory_order_relaxed);
    for (;;)
    {
        auto& cell = cells[(size_t) (position % queueSize)];
        const auto sequence = cell.sequence.load (std::memory_order_acquire);
        const auto difference = (int64_t) sequence - (int64_t) position;

        // The cell is free for this lap. Winning the exchange claims the position for this
        // producer; on failure the exchange reloads `position` and the loop tries again.
        if (difference == 0)
        {
            if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                cell.request = request;
                // The release publishes the request written just above: dequeue reads the cell
                // only once it sees position + 1.
                cell.sequence.store (position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
        {
            // The cell still holds a request from the lap before, so the queue is full. With a
            // queueSize of 8, position 8 maps to cell 0, and if that still has sequence 1 the
            // difference is -7.
            return false;
        }
        else
        {
            // Another producer has already claimed this position, so start again from the current
            // one.
            position = enqueuePosition.load (std::memory_order_relaxed);
        }
    }
}

bool ConvolverSlot::dequeue (Request& request) noexcept
{
    const auto position = dequeuePosition.load (std::memory_order_relaxed);
    auto& cell = cells[(size_t) (position % queueSize)];
    // Any other value means that nothing has been queued here, or that a producer has claimed the
    // cell and not finished writing it.
    if (cell.sequence.load (std::memory_order_acquire) != position + 1)
        return false;

    request = cell.request;
    // Frees the cell for the producer one lap on: with a queueSize of 8, position 3 leaves
    // sequence 11, which the producer at position 11 waits for. Must follow the copy of the
    // request.
    cell.sequence.store (position + queueSize, std::memory_order_release);
    dequeuePosition.store (position + 1, std::memory_order_release);
    return true;
}

void ConvolverSlot::discardQueuedRequests() noexcept
{
    Request ignored;
    while (dequeue (ignored)) {}
}

// A full queue loses the request but not the wish: callers store their index first, and the flag
// makes serviceRequests read it from there.
void ConvolverSlot::enqueueOrResync (const Request& request) noexcept
{
    if (! enqueue (request))
        resync.store (true, std::memory_order_release);
}

//==============================================================================
void ConvolverSlot::requestFactoryIR (int index) noexcept
{
    const auto clamped = clampIndex (index);
    // The exchange stores the index and tells whether it changed, so repeated requests for the
    // same IR do not cause a rebuild.
    if (factoryIndex.exchange (clamped, std::memory_order_acq_rel) == clamped)
        return;

    // A user IR has priority. The factory index is only remembered here, and clearUserIR requests
    // it later.
    if (userIndex.load (std::memory_order_acquire) > 0)
        return;

    enqueueOrResync ({ false, clamped, 0 });
}

void ConvolverSlot::requestUserIR (int index) noexcept
{
    // Stored before the request is queued, so the resync path finds it if the queue is full. The
    // index is not clamped; makeUserEngine refuses one outside the bank.
    userIndex.store (index, std::memory_order_release);
    enqueueOrResync ({ true, factoryIndex.load (std::memory_order_acquire), index });
}

void ConvolverSlot::clearUserIR() noexcept
{
    userIndex.store (0, std::memory_order_release);
    enqueueOrResync ({ false, factoryIndex.load (std::memory_order_acquire), 0 });
}

bool ConvolverSlot::hasPendingWork() const noexcept
{
    // Counts a waiting hand-over too, which the audio side has to take. hasWorkForMessageThread
    // instead treats it as a reason not to build yet.
    return enqueuePosition.load (std::memory_order_acquire) != dequeuePosition.load (std::memory_order_acquire)
        || resync.load (std::memory_order_acquire)
        || handOver.load (std::memory_order_acquire) != nullptr
        || retiredEngines.hasEntries()
        || retiredRecords.hasEntries();
}

bool ConvolverSlot::hasWorkForMessageThread() const noexcept
{
    const bool toBuild = isReadyToBuild() && handOver.load (std::memory_order_acquire) == nullptr
                      && (enqueuePosition.load (std::memory_order_acquire) != dequeuePosition.load (std::memory_order_acquire)
                          || resync.load (std::memory_order_acquire));
    return toBuild || retiredEngines.hasEntries() || retiredRecords.hasEntries();
}

//==============================================================================
bool ConvolverSlot::isReadyToBuild() const noexcept
{
    // These hold after a prepare with a valid spec; the rejecting path in prepare empties the
    // buffers and the curve again.
    return prepared && scratch.getNumSamples() > 0 && primeLength > 0 && ! crossfadeCurve.empty();
}

int ConvolverSlot::tailOffsetFor (const Engine& engine) const noexcept
{
    // Whole partitions keep host blocks aligned.
    const auto partitions = partitionSize > 0 ? engine.getTailPeriod() / partitionSize : 0;
    // With a single partition per period there is no other place to move the tail to.
    if (partitions <= 1)
        return 0;

    // Within one instance, shorter tails finish in calls that cost too little to be worth
    // spreading; across many instances they add up, so each instance takes its own place.
    if (engine.getTailPeriod() < minimumStaggeredTailPeriod)
        return instanceStep * std::max (1, partitions / 4) % partitions * partitionSize;

    // Example: a period of 8192 and partitions of 128 give 64 partitions. tailQuarter 1 adds 16
    // and instanceStep 3 adds 3 * 4 = 12, so the offset is 28 * 128 = 3584 samples. The remainder
    // keeps it below one period.
    const auto quarter = engine.getTailPeriod() / 4 * tailQuarter / partitionSize;
    const auto between = instanceStep * std::max (1, partitions / 16);
    return (quarter + between) % partitions * partitionSize;
}

// Takes over `ir`. Returns nullptr when the engine ends up with an IR of at most one sample, which
// callers treat as a failed build. Uses the shared primeBuffer, so two builds in one slot must not
// overlap.
std::unique_ptr<ConvolverSlot::Engine> ConvolverSlot::makeEngine (juce::AudioBuffer<float>&& ir, double irSampleRate)
{
    auto engine = std::make_unique<Engine> (partitionSize);
    engine->loadImpulseResponse (std::move (ir), irSampleRate);
    engine->prepare (spec.sampleRate);

    if (engine->getCurrentIRSize() <= 1)
        return {};

    // One silent block through the new engine, so its first real block costs no more than later ones.
    juce::ScopedNoDenormals noDenormals;
    engine->reset();
    auto prime = juce::dsp::AudioBlock<float> (primeBuffer).getSubBlock (0, (size_t) primeLength);
    prime.clear();
    engine->process (prime);
    engine->reset();
    primeBuffer.clear();
    engine->advance (tailOffsetFor (*engine));
    return engine;
}

std::unique_ptr<ConvolverSlot::Engine> ConvolverSlot::makeFactoryEngine (int index)
{
    if (! isReadyToBuild())
        return {};

    // The index counts from 1 and is clamped, so any request yields an entry as long as the
    // catalogue is not empty.
    const auto& factory = catalogue();
    if (factory.empty())
        return {};

    const auto& entry = factory[(size_t) clampIndex (index) - 1];
    // Only the built-in catalogue, recognised by its address, goes through the process-wide cache;
    // another catalogue is decoded on each build.
    if (&factory == &getFactoryIRs())
    {
        const auto atRate = FactoryIRsAtRate::instance().get (entry, spec.sampleRate);
        if (atRate == nullptr)
            return {};
        // Already through the band limit at the session rate: a rate of 0 has the engine use it as it is.
        auto ir = *atRate;
        // `ir` is a copy made for this call, so moving it leaves the cached buffer intact for
        // other slots.
        return makeEngine (std::move (ir), 0.0);
    }

    juce::AudioBuffer<float> ir;
    double irSampleRate = 0.0;
    if (! decodeEmbeddedWav (entry.data, entry.size, ir, irSampleRate) || ! normaliseIR (ir, irSampleRate))
        return {};

    return makeEngine (std::move (ir), irSampleRate);
}

std::unique_ptr<ConvolverSlot::Engine> ConvolverSlot::makeUserEngine (int index)
{
    if (! isReadyToBuild() || bank == nullptr)
        return {};

    // One snapshot serves both the range check and the read. With three IRs, indexes 1 to 3 are
    // accepted; others give nullptr rather than being clamped as factory indexes are.
    const auto irs = bank->snapshot();
    if (index < 1 || index > (int) irs->size())
        return {};

    const auto& userIR = (*irs)[(size_t) index - 1];
    juce::AudioBuffer<float> ir;
    if (! copyUserIR (userIR, ir) || ! normaliseIR (ir, userIR.sampleRate))
        return {};

    return makeEngine (std::move (ir), userIR.sampleRate);
}

std::unique_ptr<ConvolverSlot::Engine> ConvolverSlot::makeEngineFor (const Request& request)
{
    return request.isUser ? makeUserEngine (request.userIndex) : makeFactoryEngine (request.factoryIndex);
}

void ConvolverSlot::destroyHandOver()
{
    delete handOver.exchange (nullptr, std::memory_order_acq_rel);
}

void ConvolverSlot::install (Engine& engine) noexcept
{
    // Joins the channel's exchange, if there is one, with the same tail offset that makeEngine
    // advanced the engine by.
    if (exchange != nullptr)
        engine.attach (*exchange, tailOffsetFor (engine));
}

void ConvolverSlot::retire (std::unique_ptr<Engine>& engine) noexcept
{
    if (engine == nullptr)
        return;
    // It leaves the channel here: the message thread frees it at any time after the push.
    engine->detach();
    retiredEngines.push (engine.release());
}

void ConvolverSlot::freeRetiredEngines()
{
    retiredEngines.freeAll();
    retiredRecords.freeAll();
}

void ConvolverSlot::clearFadeAndCrossfade() noexcept
{
    crossfading = false;
    crossfadeRunLength = 0;
    crossfadePosition = 0;
    fadeInPending = false;
    fadeInRemaining = 0;
    fadeInLength = 0;
    fadeInGain = 0.0f;
}

//==============================================================================
void ConvolverSlot::serviceRequests()
{
    freeRetiredEngines();

    // While a hand-over waits, requests stay queued, so changes made in the meantime collapse into
    // one build.
    if (! isReadyToBuild() || handOver.load (std::memory_order_acquire) != nullptr)
        return;

    Request newest, request;
    bool anyQueued = false;
    // Drains the queue and keeps the last request: browsing through ten IRs between two calls
    // builds one engine.
    while (dequeue (request))
    {
        newest = request;
        anyQueued = true;
    }

    // After a dropped request the queue no longer holds the newest wish, but the
    // slot's own fields always do.
    const bool wasResync = resync.exchange (false, std::memory_order_acq_rel);
    if (wasResync || ! anyQueued)
    {
        // With nothing queued and nothing dropped there is work only when no engine is installed,
        // as after reset. In that case the stored selection is built.
        if (! wasResync && hasEngine.load (std::memory_order_acquire))
            return;

        // Read after the flag was cleared, so a request dropped from now on sets it again and is
        // handled in the next call.
        const auto user = userIndex.load (std::memory_order_acquire);
        newest = (user > 0 && bank != nullptr) ? Request { true, factoryIndex.load(), user }
                                               : Request { false, factoryIndex.load(), 0 };
    }

    auto engine = makeEngineFor (newest);
    // A failed build leaves the engine that is playing in place.
    if (engine == nullptr)
        return;

    auto* record = new HandOver { std::move (engine) };
    HandOver* expected = nullptr;
    // Success passes ownership of the record to the audio side. If the place is taken after all,
    // the record and its engine are deleted here.
    if (! handOver.compare_exchange_strong (expected, record, std::memory_order_acq_rel))
        delete record;
}

// Installs an engine directly instead of handing it over, and writes plain members that process
// uses, so it must not run at the same time as process.
void ConvolverSlot::loadInitialIRs (int index)
{
    if (! prepared)
        return;

    index = clampIndex (index);

    std::unique_ptr<Engine> engine;
    const auto user = userIndex.load (std::memory_order_acquire);
    if (user > 0 && bank != nullptr)
    {
        engine = makeUserEngine (user);
        if (engine == nullptr)
        {
            engine = makeFactoryEngine (index);
            // The user IR could not be built: the factory IR plays for now, and the flag makes
            // serviceRequests try the stored user index again.
            resync.store (true, std::memory_order_release);
        }
    }
    else
    {
        engine = makeFactoryEngine (index);
    }

    if (engine == nullptr)
        return;

    install (*engine);
    engines[0] = std::move (engine);
    // The running engine is always at 1 - standby, so this makes engines[0] the one that plays.
    standby = 1;
    clearFadeAndCrossfade();
    // Drops an engine or requests from before this load, which would otherwise replace the IR just
    // installed.
    destroyHandOver();
    discardQueuedRequests();
    factoryIndex.store (index, std::memory_order_release);
    // Set after clearFadeAndCrossfade, which would cancel it.
    fadeInPending = true;
    hasEngine.store (true, std::memory_order_release);
}

//==============================================================================
void ConvolverSlot::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    // Stays false until the end, so isReadyToBuild refuses builds while sizes and buffers are
    // changing.
    prepared = false;
    spec = newSpec;

    // Written as a negation so that a NaN rate is rejected too. The slot is then emptied
    // completely and process outputs silence.
    if (! (spec.sampleRate > 0.0) || spec.maximumBlockSize == 0 || spec.numChannels != 1)
    {
        engines[0].reset();
        engines[1].reset();
        destroyHandOver();
        freeRetiredEngines();
        hasEngine.store (false, std::memory_order_release);
        clearFadeAndCrossfade();
        crossfadeLength = 0;
        primeLength = 0;
        scratch.setSize (0, 0);
        primeBuffer.setSize (0, 0);
        std::vector<float>().swap (crossfadeCurve);
        return;
    }

    const auto maxBlock = (int) spec.maximumBlockSize;
    partitionSize = Engine::partitionSizeFor (maxBlock);
    // Both places get engines without an IR; hasEngine stays false after the reset below, so they
    // are not played.
    for (auto& engine : engines)
    {
        engine = std::make_unique<Engine> (partitionSize);
        engine->prepare (spec.sampleRate);
    }

    scratch.setSize (1, maxBlock);
    scratch.clear();
    primeLength = juce::jmax (1, maxBlock);
    primeBuffer.setSize (1, primeLength);
    primeBuffer.clear();

    const auto fs = spec.sampleRate > 0.0 ? spec.sampleRate : 48000.0;
    const auto lo = juce::jmax (1, (int) std::lround (0.003 * fs));
    const auto hi = juce::jmax (lo + 1, (int) std::lround (0.01 * fs));
    // 5 ms, kept between 3 and 10 ms: at 48 kHz this is 240 samples within 144 to 480.
    crossfadeLength = juce::jlimit (lo, hi, (int) std::lround (0.005 * fs));

    // At 48 kHz this allocates 2040 + 8 = 2048 entries and fills the first 240 with a raised
    // cosine from 0 towards 1, which is 0.5 at entry 120. The zeros after it are not read, because
    // processCrossfade uses 1 from the run length on.
    crossfadeCurve.assign ((size_t) juce::jmax (crossfadeLength, minimumCurveEntries) + 8, 0.0f);
    for (int i = 0; i < crossfadeLength; ++i)
        crossfadeCurve[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) i / (float) crossfadeLength);

    reset();
    prepared = true;
}

void ConvolverSlot::reset()
{
    destroyHandOver();
    freeRetiredEngines();
    for (auto& engine : engines)
        if (engine != nullptr)
            engine->reset();

    // Silence from here until a new engine is installed. The factory index returns to 1, while the
    // user index is kept, so serviceRequests builds the user IR if one is selected.
    hasEngine.store (false, std::memory_order_release);
    standby = 1;
    factoryIndex.store (1, std::memory_order_release);
    discardQueuedRequests();
    resync.store (false, std::memory_order_release);
    clearFadeAndCrossfade();
    scratch.clear();
}

//==============================================================================
void ConvolverSlot::takeHandOver() noexcept
{
    // Only this thread takes: a plain read spares the exchange in the blocks with nothing to take.
    if (handOver.load (std::memory_order_acquire) == nullptr)
        return;

    // The exchange makes this side the owner of the record and frees the place for the next build.
    auto* record = handOver.exchange (nullptr, std::memory_order_acq_rel);
    if (record == nullptr)
        return;

    if (record->engine != nullptr)
    {
        // A full ring abandons the object: nothing is ever freed on the audio thread.
        install (*record->engine);
        // An engine is already playing, so the new one takes the standby place. Callers come here
        // only when no crossfade runs, so the engine retired there is no longer heard.
        if (hasEngine.load (std::memory_order_relaxed))
        {
            retire (engines[(size_t) standby]);
            engines[(size_t) standby] = std::move (record->engine);
            crossfadeRunLength = crossfadeLength;
            crossfadePosition = 0;
            crossfading = true;
        }
        else
        {
            // Nothing plays yet, so there is nothing to crossfade with: the engine takes the
            // active place and fades in from silence.
            const auto active = (size_t) (1 - standby);
            retire (engines[active]);
            engines[active] = std::move (record->engine);
            hasEngine.store (true, std::memory_order_release);
            clearFadeAndCrossfade();
            fadeInPending = true;
        }
    }

    // The engine has been moved out, so the record goes back empty, to be deleted off this thread.
    retiredRecords.push (record);
}

void ConvolverSlot::startFadeInIfPending() noexcept
{
    if (! fadeInPending)
        return;

    fadeInPending = false;
    // At 48 kHz this is 2400 samples, so the gain rises by 1/2400 per sample, starting from 0.
    fadeInLength = juce::jmax (1, (int) (spec.sampleRate * fadeInSeconds));
    fadeInRemaining = fadeInLength;
    fadeInGain = 0.0f;
}

/** With no samples, only moves the fade on. */
void ConvolverSlot::applyFadeIn (float* samples, int numSamples) noexcept
{
    // Ends with the fade even in the middle of a block; the samples after it keep full level.
    for (int i = 0; i < numSamples && fadeInRemaining > 0; ++i)
    {
        if (samples != nullptr)
            samples[i] *= juce::jlimit (0.0f, 1.0f, fadeInGain);
        fadeInGain = juce::jmin (1.0f, fadeInGain + 1.0f / (float) fadeInLength);

        if (--fadeInRemaining == 0)
        {
            fadeInLength = 0;
            fadeInGain = 0.0f;
        }
    }
}

void ConvolverSlot::processCrossfade (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    // scratch is sized in prepare and cannot grow here, so a block longer than the prepared
    // maximum becomes silence.
    if (block.getNumChannels() != 1 || numSamples > scratch.getNumSamples())
    {
        block.clear();
        return;
    }

    auto* oldEngine = engines[(size_t) (1 - standby)].get();
    auto* newEngine = engines[(size_t) standby].get();
    if (oldEngine == nullptr || newEngine == nullptr)
    {
        block.clear();
        crossfading = false;
        crossfadeRunLength = 0;
        crossfadePosition = 0;
        return;
    }

    auto* out = block.getChannelPointer (0);
    // The engines work in place, so the input is copied before the old engine overwrites it.
    scratch.copyFrom (0, 0, out, numSamples);

    oldEngine->process (block);
    newEngine->process (juce::dsp::AudioBlock<float> (scratch).getSubBlock (0, (size_t) numSamples));

    const auto* incoming = scratch.getReadPointer (0);
    for (int i = 0; i < numSamples; ++i)
    {
        // With a run length of 240 and a position of 200, a block of 100 blends samples 0 to 39
        // with entries 200 to 239 and takes the rest from the new engine alone.
        const auto q = crossfadePosition + i;
        const auto t = q < crossfadeRunLength ? crossfadeCurve[(size_t) q] : 1.0f;
        const auto mixed = (1.0f - t) * out[i] + t * incoming[i];
        // One NaN or infinity from either engine becomes a silent sample instead of reaching the
        // output.
        out[i] = std::isfinite (mixed) ? mixed : 0.0f;
    }

    advanceCrossfade (numSamples);
}

void ConvolverSlot::advanceCrossfade (int numSamples) noexcept
{
    crossfadePosition += numSamples;
    if (crossfadePosition >= crossfadeRunLength)
    {
        // Swaps the roles: the new engine is now the running one. The old one stays in the standby
        // place until the next hand-over retires it, as nothing is freed here.
        standby = 1 - standby;
        crossfading = false;
        crossfadeRunLength = 0;
        crossfadePosition = 0;
        scratch.clear();
    }
}

// Unlike reset, this keeps the installed IRs, the selection, queued requests and any fade, and
// only resets the engines.
void ConvolverSlot::clearProcessingState() noexcept
{
    for (auto& engine : engines)
        if (engine != nullptr)
            engine->reset();
}

void ConvolverSlot::keepHistory (const float* input, int numSamples) noexcept
{
    // Any of these needs the longer path, which moves the change on as process would.
    if (crossfading || fadeInPending || fadeInRemaining > 0 || handOver.load (std::memory_order_acquire) != nullptr)
    {
        keepHistoryThroughChanges (input, numSamples);
        return;
    }

    // Nothing to take or fade: only the running engine takes the input.
    if (auto* engine = engines[(size_t) (1 - standby)].get(); engine != nullptr && hasEngine.load (std::memory_order_relaxed))
        engine->keepHistory (input, numSamples);
}

// Follows the steps of process without producing output: hand-overs are taken and fades run down
// at the same pace, so a later process call joins them at the right position.
void ConvolverSlot::keepHistoryThroughChanges (const float* input, int numSamples) noexcept
{
    if (! crossfading)
        takeHandOver();

    if (! hasEngine.load (std::memory_order_relaxed))
        return;

    if (fadeInPending)
        startFadeInIfPending();

    auto* oldEngine = engines[(size_t) (1 - standby)].get();
    if (crossfading)
    {
        auto* newEngine = engines[(size_t) standby].get();
        if (oldEngine != nullptr && newEngine != nullptr)
        {
            // Both engines take the input, because process may resume in the middle of the
            // crossfade and needs both histories.
            oldEngine->keepHistory (input, numSamples);
            newEngine->keepHistory (input, numSamples);
            advanceCrossfade (numSamples);
        }
        else
        {
            crossfading = false;
            crossfadeRunLength = 0;
            crossfadePosition = 0;
        }
    }
    else if (oldEngine != nullptr)
    {
        oldEngine->keepHistory (input, numSamples);
    }

    if (fadeInRemaining > 0)
        applyFadeIn (nullptr, numSamples);
}

void ConvolverSlot::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    // Everything after this works in place on the output block.
    if (context.usesSeparateInputAndOutputBlocks())
        block.copyFrom (context.getInputBlock());

    // A hand-over waits for a running crossfade to end, since both engine places are in use until
    // then.
    if (! crossfading)
        takeHandOver();

    if (! hasEngine.load (std::memory_order_relaxed))
    {
        block.clear();
        return;
    }

    // Reached only with an engine installed, so a pending fade starts with the first block that
    // engine plays.
    startFadeInIfPending();

    if (crossfading)
    {
        processCrossfade (block);
    }
    else if (auto* active = engines[(size_t) (1 - standby)].get())
    {
        active->process (block);
    }
    else
    {
        block.clear();
    }

    // The fade-in also covers a crossfade that starts before it has finished.
    if (fadeInRemaining > 0 && block.getNumChannels() > 0)
        applyFadeIn (block.getChannelPointer (0), (int) block.getNumSamples());
}
