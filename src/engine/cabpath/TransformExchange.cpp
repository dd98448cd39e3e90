/*
 * Keeps one small table of spectrum records per partition size, indexed by where a window starts
 * counted in partitions. offer overwrites the slot it lands on, find accepts a slot only if the
 * holder's own record still equals the wanted window, and forget blanks the slots of one owner.
 * Until prepare has built the tables there is no place to look, so find misses and offer does
 * nothing.
 */
#include "engine/cabpath/TransformExchange.h"

#include <juce_core/juce_core.h>

namespace
{
constexpr int smallestSizeBits = 6;  // partitions of 64
constexpr int largestSizeBits = 14;  // partitions of 16384

// Exponent of a supported partition size, or -1: 64 gives 6, while 32 (too small) and 96 (no power
// of two) are refused.
int sizeBits (int size) noexcept
{
    if (size <= 0 || ! juce::isPowerOfTwo (size))
        return -1;
    const auto bits = juce::findHighestSetBit ((juce::uint32) size);
    return bits >= smallestSizeBits && bits <= largestSizeBits ? bits : -1;
}
} // namespace

void TransformExchange::prepare (int maximumBlockSize)
{
    tables.assign ((size_t) (largestSizeBits - smallestSizeBits + 1), {});
    for (int bits = smallestSizeBits; bits <= largestSizeBits; ++bits)
    {
        // A window is looked for within the block that made it, or up to one partition later.
        auto& table = tables[(size_t) (bits - smallestSizeBits)];
        // A power of two, so that a mask can stand in for the modulo: blocks of 512 at partitions
        // of 64 give 8 + 4 = 12, rounded up to 16 slots and a mask of 15.
        const auto windows = juce::nextPowerOfTwo (juce::jmax (1, maximumBlockSize) / (1 << bits) + 4);
        table.entries.assign ((size_t) windows, {});
        table.mask = windows - 1;
    }
    clock = 0;
    shared = 0;
    transformers = previousTransformers = 0;
}

TransformExchange::Place TransformExchange::placeOf (int size, const Window& window) const noexcept
{
    const auto bits = sizeBits (size);
    if (bits < 0 || tables.empty())
        return {};
    const auto table = (size_t) (bits - smallestSizeBits);
    return { table, (size_t) ((window.start >> bits) & tables[table].mask), true };
}

const float* TransformExchange::find (int size, const Window& window) const noexcept
{
    if (! sharing || ! window.isShareable())
        return nullptr;
    const auto place = placeOf (size, window);
    if (! place.exists)
        return nullptr;
    const auto& entry = tables[place.table].entries[place.entry];
    // Read through the holder's live record, so this catches both storage that has since been
    // refilled and another window that fell on the same slot.
    if (entry.held == nullptr || ! (*entry.held == window))
        return nullptr;
    return entry.spectrum;
}

void TransformExchange::offer (int size, const Window& window, const void* owner, const Window* held,
                               const float* spectrum) noexcept
{
    if (! sharing || ! window.isShareable())
        return;
    if (const auto place = placeOf (size, window); place.exists)
        tables[place.table].entries[place.entry] = { owner, held, spectrum };
}

void TransformExchange::forget (const void* owner) noexcept
{
    for (auto& table : tables)
        for (auto& entry : table.entries)
            if (entry.owner == owner)
                entry = {};
}
