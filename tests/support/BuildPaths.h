#pragma once

#include <juce_core/juce_core.h>

namespace tonvik::test
{
/** The checkout and the build folder this test binary comes from. They are
    compiled into one generated file rather than passed as compiler flags, so
    every other test file compiles the same in any clone. */
juce::File sourceFolder();
juce::File buildFolder();
} // namespace tonvik::test
