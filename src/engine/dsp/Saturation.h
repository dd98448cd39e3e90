#pragma once

namespace tonvik::dsp
{
/** Odd-order soft saturation; rises monotonically to exactly 1 at v = 3. Callers limit v first. */
inline float softSaturate (float v) noexcept
{
    const auto v2 = v * v;
    return v * (27.0f + v2) / (27.0f + 9.0f * v2);
}
} // namespace tonvik::dsp
