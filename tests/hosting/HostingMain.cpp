// The hosting test links its own JUCE library, so it has its own main: a
// temporary HOME per process (the loaded plug-in creates user folders) and a
// JUCE message thread.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <ftw.h>
#include <unistd.h>

namespace
{
int removeEntry (const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove (path);
}
} // namespace

int main (int argc, char** argv)
{
    char pattern[] = "/tmp/tonvik-host-home-XXXXXX";
    const char* home = ::mkdtemp (pattern);
    if (home == nullptr)
        return 2;
    ::setenv ("HOME", home, 1);

    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }
    ::nftw (home, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return result;
}
