/*
 * Walks a byte range once, eight bytes at a time where it can and otherwise by one character, and
 * stops at the first byte that breaks strict UTF-8.
 */
#include "state/Utf8Check.h"

#include <cstdint>
#include <cstring>

namespace tonvik::state
{
bool isStrictUtf8 (const juce::uint8* bytes, size_t length)
{
    if (bytes == nullptr)
        return length == 0;

    constexpr std::uint64_t ones = 0x0101010101010101ull, highBits = 0x8080808080808080ull;
    size_t i = 0;
    while (i < length)
    {
        // Eight ASCII bytes, none of them zero, at a time.
        if (length - i >= 8)
        {
            std::uint64_t word;
            std::memcpy (&word, bytes + i, 8);
            // The second test finds a zero byte: subtracting one from 0x00 borrows and sets its
            // high bit. A word that fails either test falls through to the byte-wise path.
            if ((word & highBits) == 0 && ((word - ones) & ~word & highBits) == 0)
            {
                i += 8;
                continue;
            }
        }

        const auto lead = bytes[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        int extra = 0;
        // Narrowed after some leads: a second byte below 0xa0 after 0xe0 would be overlong, and
        // one above 0x9f after 0xed would be a surrogate.
        juce::uint8 low = 0x80, high = 0xbf; // allowed range of the first continuation byte
        if (lead >= 0xc2 && lead <= 0xdf)      { extra = 1; }
        else if (lead == 0xe0)                 { extra = 2; low = 0xa0; }
        else if (lead >= 0xe1 && lead <= 0xec) { extra = 2; }
        else if (lead == 0xed)                 { extra = 2; high = 0x9f; }
        else if (lead >= 0xee && lead <= 0xef) { extra = 2; }
        else if (lead == 0xf0)                 { extra = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3) { extra = 3; }
        else if (lead == 0xf4)                 { extra = 3; high = 0x8f; }
        else
            return false;

        // The lead and its continuation bytes must all fit, which keeps the reads below in range.
        if (length - i <= (size_t) extra)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (int k = 2; k <= extra; ++k)
            if ((bytes[i + (size_t) k] & 0xc0) != 0x80)
                return false;

        i += (size_t) extra + 1;
    }
    return true;
}
} // namespace tonvik::state
