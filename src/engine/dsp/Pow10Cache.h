#pragma once

#include <cmath>

namespace tonvik::dsp
{
/** 10^(x/20) for the x last asked, computed again only when x changes: a block whose
    parameter did not move calls no pow (nor touches its tables). */
class Pow10Cache
{
public:
    float operator() (float x) noexcept
    {
        if (! (x == lastX))
        {
            lastX = x;
            lastValue = std::pow (10.0f, x / 20.0f);
        }
        return lastValue;
    }

private:
    float lastX = std::nanf ("");
    float lastValue = 1.0f;
};
} // namespace tonvik::dsp
