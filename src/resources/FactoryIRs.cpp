/*
 * Builds the list of embedded cab IRs by matching fixed gem names against a resource table and
 * keeping those whose bytes pass a WAV structure check. Entries point at the table's bytes without
 * copying them, so the bytes must outlive the list.
 */
#include "resources/FactoryIRs.h"

#include <cstring>

namespace
{
uint32_t readLE32 (const uint8_t* p) noexcept
{
    // Assembled byte by byte, so neither the alignment of the data nor the machine's byte order
    // matters.
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

uint16_t readLE16 (const uint8_t* p) noexcept
{
    return (uint16_t) (p[0] | (p[1] << 8));
}

bool isValidFormatChunk (const uint8_t* chunk, uint64_t chunkSize) noexcept
{
    // The last field read, the bit depth, ends at byte 16.
    if (chunkSize < 16)
        return false;
    const auto formatTag = readLE16 (chunk);
    const auto channels = readLE16 (chunk + 2);
    const auto sampleRate = readLE32 (chunk + 4);
    const auto bits = readLE16 (chunk + 14);
    return (formatTag == 1 || formatTag == 3)
        && (channels == 1 || channels == 2)
        && sampleRate >= 8000 && sampleRate <= 384000
        && (bits == 16 || bits == 24 || bits == 32);
}
} // namespace

bool isValidEmbeddedWav (const void* data, size_t size) noexcept
{
    // 44 bytes is the smallest usual layout: 12 for RIFF/WAVE, 8 + 16 for the format chunk and 8
    // for the data header.
    if (data == nullptr || size < 44)
        return false;

    const auto* bytes = static_cast<const uint8_t*> (data);
    if (std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + 8, "WAVE", 4) != 0)
        return false;

    // 64-bit offsets: a huge stated chunk size cannot wrap around.
    const uint64_t total = size;
    uint64_t header = 12;
    bool formatSeen = false, dataSeen = false;

    while (header + 8 <= total)
    {
        const auto* id = bytes + header;
        const uint64_t chunkSize = readLE32 (bytes + header + 4);
        const uint64_t start = header + 8;

        // In a 100-byte file, a chunk starting at 44 may state 56 bytes but not 57.
        if (start + chunkSize > total)
            return false;

        if (std::memcmp (id, "fmt ", 4) == 0)
        {
            if (! isValidFormatChunk (bytes + start, chunkSize))
                return false;
            formatSeen = true;
        }
        else if (std::memcmp (id, "data", 4) == 0)
        {
            if (chunkSize == 0)
                return false;
            dataSeen = true;
        }

        // Chunks are padded to even length: one of 5 bytes starting at 20 puts the next header at
        // 26. Each step moves on by at least 8, so the loop ends even with zero sizes.
        header = start + chunkSize + (chunkSize & 1u);
    }

    return formatSeen && dataSeen;
}

const juce::StringArray& factoryGemNames()
{
    static const juce::StringArray names {
        "AGATE I", "AGATE II", "AGATE III", "BERYL I", "BERYL II", "BERYL III",
        "CORAL I", "CORAL II", "CORAL III", "DIAMOND I", "DIAMOND II", "DIAMOND III",
        "GARNET I", "GARNET II", "GARNET III", "JADE I", "JADE II", "JADE III",
        "OPAL I", "OPAL II", "QUARTZ I", "QUARTZ II", "RUBY I", "RUBY II", "TOPAZ I"
    };
    return names;
}

std::vector<FactoryIR> buildFactoryIRList (const tonvik::resources::ResourceSource& source)
{
    std::vector<FactoryIR> list;
    list.reserve ((size_t) factoryGemNames().size());

    const int count = source.count();
    for (const auto& gem : factoryGemNames())
    {
        const auto expected = gem + ".wav";

        int match = -1;
        // The first entry with exactly this file name wins, letter case included.
        for (int i = 0; i < count && match < 0; ++i)
            if (expected == juce::String (juce::CharPointer_UTF8 (source.fileName (i))))
                match = i;
        if (match < 0)
            continue;

        int size = 0;
        const auto* data = source.find (source.variableName (match), size);
        if (data == nullptr || size <= 0 || ! isValidEmbeddedWav (data, (size_t) size))
            continue;

        // The index comes from the list's length, not the gem's position: if the second gem is
        // skipped, the third gets index 2.
        list.push_back ({ data, (size_t) size, gem, (int) list.size() + 1 });
    }
    return list;
}

const std::vector<FactoryIR>& getFactoryIRs()
{
    static const std::vector<FactoryIR> catalogue = buildFactoryIRList();
    return catalogue;
}
