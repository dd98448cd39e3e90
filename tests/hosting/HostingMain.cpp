// The hosting test links its own JUCE library, so it has its own main: a
// temporary HOME per process (the loaded plug-in creates user folders) and a
// JUCE message thread.
#include "../support/X11Errors.h"
#include "common/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    tonvik::TemporaryHome home ("tonvik-host-home");
    if (! home.isValid())
        return 2;

    tonvik::test::ignoreX11ProtocolErrors();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
