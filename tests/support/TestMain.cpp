// Every test process gets its own temporary HOME (JUCE resolves user folders
// from it and the processor creates preset folders there) and a JUCE message thread.
#include "common/TemporaryHome.h"
#include "support/X11Errors.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Defined as true by the suites that open windows (support/windowed/OpensWindows.cpp).
extern const bool tonvikTestSuiteOpensWindows __attribute__ ((weak));

int main (int argc, char** argv)
{
    tonvik::TemporaryHome home ("tonvik-test-home");
    if (! home.isValid())
        return 2;

    tonvik::test::ignoreX11ProtocolErrors();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto result = RUN_ALL_TESTS();

    // One-shot deferrals (fades, re-placements) still pending from the last test
    // run out and free themselves, as they would in a host. Only user interface
    // code leaves them.
    if (&tonvikTestSuiteOpensWindows != nullptr && tonvikTestSuiteOpensWindows)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    return result;
}
