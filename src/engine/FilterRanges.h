#pragma once

#include <juce_core/juce_core.h>

/** Cutoff ranges of the equaliser's high- and low-pass filters: an Off zone at the
    end of the travel, a linear stretch from 10 Hz up to the pivot and a logarithmic
    stretch from the pivot to 20 kHz. */
namespace tonvikFilters
{
/** 0..20000 Hz; below 2 % of the travel the value is 0 (Off), 2..50 % runs linearly
    from 10 Hz to the pivot, the upper half logarithmically to 20 kHz. Legal values
    are 0 and the whole numbers 10..20000. */
juce::NormalisableRange<float> makePlumoHpfRange (float pivot);

/** 10..20001 Hz; 0..49 % of the travel runs linearly from 10 Hz to the pivot,
    49..98 % logarithmically to 20 kHz, and above 98 % the value is 20001 (Off).
    Legal values are the whole numbers 10..20000 and 20001. */
juce::NormalisableRange<float> makePlumoLpfRange (float pivot);
} // namespace tonvikFilters
