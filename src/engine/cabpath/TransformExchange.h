#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

/** Where the engines of one channel find the input spectra another of them has made. Every
    engine of a channel (both cabs, and both engines of a slot during a crossfade) takes the
    same input, so a stage transforms a window only when no engine before it in the block has
    transformed the same one: the same samples of the channel's input, from the same history
    start, at the same partition size.

    An entry names the stage storage that holds the spectrum and that storage's own record of
    what it holds now, so an overwritten spectrum is never taken. Engines leave before they are
    retired. Audio thread only, apart from prepare. */
class TransformExchange
{
public:
    /** The samples a window holds, in the channel's sample count: the window starts at `start`
        and holds input from `content` (silence before, from a cleared history) to `end`
        (silence after). `end` <= `start` marks a spectrum that is nobody else's. */
    struct Window
    {
        int64_t start = 0, end = 0, content = 0;

        bool isShareable() const noexcept { return end > start; }
        bool operator== (const Window& other) const noexcept
        {
            return start == other.start && end == other.end && content == other.content;
        }
    };

    /** Host thread, inside the processing lock: room for blocks of up to `maximumBlockSize`.
        Forgets every entry. */
    void prepare (int maximumBlockSize);

    /** Samples the channel has taken before the block that runs now. */
    int64_t now() const noexcept { return clock; }

    /** After the engines have taken the piece of input that starts at now(). */
    void advance (int numSamples) noexcept
    {
        clock += numSamples;
        previousTransformers = transformers;
        transformers = 0;
    }

    /** An engine that may transform the piece of input that runs now says so. */
    void join() noexcept { ++transformers; }

    /** More than one engine transforms the channel's input: spectra are worth offering and
        looking for. */
    bool isShared() const noexcept { return sharing && std::max (transformers, previousTransformers) > 1; }

    /** The spectrum (2 * size floats, split) of `window` at partition `size`, or nullptr. */
    const float* find (int size, const Window& window) const noexcept;

    /** `spectrum`, held by `owner`, is the one of the window `*held` names for as long as
        `*held` says so. */
    void offer (int size, const Window& window, const void* owner, const Window* held, const float* spectrum) noexcept;

    /** Forgets what `owner` offered. */
    void forget (const void* owner) noexcept;

    /** With false, every engine makes its own transforms (and keeps its place in the channel):
        the reference sharing is measured against. */
    void setSharing (bool shouldShare) noexcept { sharing = shouldShare; }

    /** Transforms taken from another engine since prepare. */
    uint64_t getTransformsShared() const noexcept { return shared; }
    void noteShared() noexcept { ++shared; }

private:
    struct Entry
    {
        const void* owner = nullptr;
        const Window* held = nullptr;
        const float* spectrum = nullptr;
    };

    struct Table
    {
        std::vector<Entry> entries;
        int mask = 0;
    };

    struct Place
    {
        size_t table = 0, entry = 0;
        bool exists = false;
    };
    Place placeOf (int size, const Window& window) const noexcept;

    std::vector<Table> tables; // one per partition size, from the smallest up
    int64_t clock = 0;
    uint64_t shared = 0;
    int transformers = 0, previousTransformers = 0;
    bool sharing = true;
};
