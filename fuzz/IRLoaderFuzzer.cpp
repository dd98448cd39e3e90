// Feeds arbitrary bytes to the user IR decoder: it must reject or load them without
// crashing, hanging or allocating beyond the file's own size.
#include "irlibrary/IRFileLoader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > tonvik::userir::maxIRFileBytes)
        return -1;

    CabCore::UserIRBank::IR ir;
    uint64_t bytesUsed = 0;
    const auto result = tonvik::userir::decodeIRImage (data, size, ir, bytesUsed);

    if (result == tonvik::userir::irLoaded)
    {
        // A loaded IR is one finite channel whose memory was counted.
        if (ir.buffer.getNumChannels() != 1 || bytesUsed != 4 * (uint64_t) ir.buffer.getNumSamples())
            __builtin_trap();
        for (int i = 0; i < ir.buffer.getNumSamples(); ++i)
            if (! std::isfinite (ir.buffer.getSample (0, i)))
                __builtin_trap();
    }
    return 0;
}
