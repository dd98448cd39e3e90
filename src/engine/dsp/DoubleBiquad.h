#pragma once

#include <array>
#include <cmath>

namespace tonvik::dsp
{
/** A second-order section (transposed direct form II) whose coefficients and state are
    doubles. In float, a section tuned low in the audio band adds rounding noise only about
    90 dB below its signal, and that noise takes a new course after any input difference,
    however small. */
struct DoubleBiquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    /** Takes b0, b1, b2, a0, a1, a2 and divides by a0; the state stays. */
    void setCoefficients (double nb0, double nb1, double nb2, double a0, double na1, double na2) noexcept
    {
        b0 = nb0 / a0;
        b1 = nb1 / a0;
        b2 = nb2 / a0;
        a1 = na1 / a0;
        a2 = na2 / a0;
    }

    void setCoefficients (const std::array<float, 6>& c) noexcept
    {
        setCoefficients (c[0], c[1], c[2], c[3], c[4], c[5]);
    }

    double process (double x) noexcept
    {
        const auto y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void reset() noexcept { s1 = s2 = 0.0; }

    bool isFinite() const noexcept { return std::isfinite (s1) && std::isfinite (s2); }
};
} // namespace tonvik::dsp
