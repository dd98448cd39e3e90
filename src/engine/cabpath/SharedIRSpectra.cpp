/*
 * Lets stages built from the same taps and partition size reuse one read-only block of spectra,
 * found through a process-wide map. A lookup narrows by key, then compares the taps in full; a
 * miss computes a new block and registers it. Callers own the spectra, the map only watches them.
 */
#include "engine/cabpath/SharedIRSpectra.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace tonvik::spectra
{
namespace
{
/** Of every 16th sample: enough to tell IRs apart, and the taps are compared in full anyway. */
uint64_t hashOf (const float* samples, int count) noexcept
{
    uint64_t hash = 14695981039346656037ull;
    // 40 taps hash samples 0, 16 and 32 only, so IRs that differ elsewhere share a key; the
    // multimap holds both.
    for (int i = 0; i < count; i += 16)
    {
        uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
    }
    return hash;
}

struct Entry
{
    std::vector<float> taps;
    // Weak, so an entry never keeps spectra alive after the last stage lets go.
    std::weak_ptr<const FftwBuffer> spectra;
};

using Key = std::tuple<int, int, uint64_t>; // taps, partition size, hash of the taps

std::mutex& cacheLock()
{
    static std::mutex lock;
    return lock;
}

std::multimap<Key, Entry>& cache()
{
    static std::multimap<Key, Entry> entries;
    return entries;
}
} // namespace

SharedSpectra sharedIRSpectra (const float* ir, int taps, int partitionSize, size_t numFloats,
                               const std::function<void (FftwBuffer&)>& compute)
{
    taps = std::max (0, taps);
    const Key key { taps, partitionSize, hashOf (ir, taps) };
    const auto sameTaps = [ir, taps] (const Entry& e) {
        return e.taps.size() == (size_t) taps && std::memcmp (e.taps.data(), ir, (size_t) taps * sizeof (float)) == 0;
    };

    {
        const std::lock_guard<std::mutex> hold (cacheLock());
        const auto range = cache().equal_range (key);
        // `numFloats` is not in the key, so a held block of another size is passed over.
        for (auto i = range.first; i != range.second; ++i)
            if (sameTaps (i->second))
                if (auto held = i->second.spectra.lock(); held != nullptr && held->size() == numFloats)
                    return held;
    }

    // Computed without the lock, so other lookups need not wait; two threads missing together each
    // add an entry.
    auto spectra = std::make_shared<FftwBuffer> (numFloats);
    compute (*spectra);

    const std::lock_guard<std::mutex> hold (cacheLock());
    // Expired entries, with their copies of the taps, go only here, on a miss.
    for (auto i = cache().begin(); i != cache().end();)
        i = i->second.spectra.expired() ? cache().erase (i) : std::next (i);
    cache().insert ({ key, Entry { std::vector<float> (ir, ir + taps), spectra } });
    return spectra;
}
} // namespace tonvik::spectra
