#include "engine/cabpath/TransformExchange.h"

#include <juce_core/juce_core.h>

namespace
{
constexpr int smallestSizeBits = 6;  // partitions of 64
constexpr int largestSizeBits = 14;  // partitions of 16384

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
        const auto windows = juce::nextPowerOfTwo (juce::jmax (1, maximumBlockSize) / (1 << bits) + 4);
        table.entries.assign ((size_t) windows, {});
        table.mask = windows - 1;
    }
    clock = 0;
    shared = 0;
    transformers = previousTransformers = 0;
}

const TransformExchange::Table* TransformExchange::tableFor (int size) const noexcept
{
    const auto bits = sizeBits (size);
    if (bits < 0 || tables.empty())
        return nullptr;
    return &tables[(size_t) (bits - smallestSizeBits)];
}

TransformExchange::Entry* TransformExchange::entryFor (int size, const Window& window) noexcept
{
    auto* table = const_cast<Table*> (tableFor (size));
    if (table == nullptr)
        return nullptr;
    const auto index = (size_t) ((window.start >> sizeBits (size)) & table->mask);
    return &table->entries[index];
}

const float* TransformExchange::find (int size, const Window& window) const noexcept
{
    if (! sharing || ! window.isShareable())
        return nullptr;
    const auto* entry = const_cast<TransformExchange*> (this)->entryFor (size, window);
    if (entry == nullptr || entry->held == nullptr || ! (*entry->held == window))
        return nullptr;
    return entry->spectrum;
}

void TransformExchange::offer (int size, const Window& window, const void* owner, const Window* held,
                               const float* spectrum) noexcept
{
    if (! sharing || ! window.isShareable())
        return;
    if (auto* entry = entryFor (size, window))
        *entry = { owner, held, spectrum };
}

void TransformExchange::forget (const void* owner) noexcept
{
    for (auto& table : tables)
        for (auto& entry : table.entries)
            if (entry.owner == owner)
                entry = {};
}
