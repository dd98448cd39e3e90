#pragma once

// The built LV2 bundle's TTL files as text, and its lv2:Parameter descriptions.
#include <juce_core/juce_core.h>

#include <vector>

namespace tonvik::hosting
{
struct TtlScalePoint
{
    juce::String label;
    double value = 0.0;
};

struct TtlParameter
{
    juce::String id, name, range, text;
    double defaultValue = 0.0, minimum = 0.0, maximum = 0.0;
    std::vector<TtlScalePoint> scalePoints;
};

/** The text of one of the bundle's TTL files ("dsp", "manifest", "ui"). */
juce::String readBundleTtl (const juce::String& name);

/** The lv2:Parameter subjects of dsp.ttl in the order written. */
std::vector<TtlParameter> readTtlParameters();
} // namespace tonvik::hosting
