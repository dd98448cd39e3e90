#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace tonvik::state
{
// Names in the state and slot trees.
inline const juce::Identifier paramType ("PARAM");
inline const juce::Identifier idProp ("id");
inline const juce::Identifier valueProp ("value");
// A slot's user-library baseline when it differs from its libraries: a child of their form
// (written now), or their XML text in a property (read from earlier states).
inline const juce::Identifier cabUserBaselineType ("USER_CABS_BASELINE");
inline const juce::Identifier cabUserBaselineProp ("cabUserBaseline");

/** Index into per-slot arrays: 0 for slot A, 1 for slot B. */
constexpr size_t slotIndex (int slot) noexcept { return slot > 0 ? 1 : 0; }
} // namespace tonvik::state
