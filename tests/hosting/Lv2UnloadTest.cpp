// A host built on lilv loads the LV2 library for each instance and unloads it when the
// instance goes. This test drives the library as such a host does: what the library
// allocated must go with it, so repeated load, editor and unload in one process levels off.
#include "HostingSupport.h"
#include "Lv2DirectHost.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <fstream>
#include <string>

namespace
{
using namespace tonvik::hosting;

size_t heapBytesInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

bool lv2LibraryIsMapped()
{
    std::ifstream maps ("/proc/self/maps");
    for (std::string line; std::getline (maps, line);)
        if (line.find ("Tonvik.lv2/libTonvik.so") != std::string::npos)
            return true;
    return false;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Loads the LV2 library, instantiates it, shows its editor in a window of this process
    until the editor has its size, and closes, cleans up and unloads it all. */
void loadShowAndUnload()
{
    const auto window = makeHostWindow (992, 640);
    {
        Lv2DirectHost host;
        ASSERT_TRUE (host.isValid());
        ASSERT_TRUE (host.openEditor (window->getWindowHandle()));

        host.idleEditorUntilWidth (992);
        host.idleEditorFor (100);
        EXPECT_EQ (host.editorWidth(), 992);
        EXPECT_EQ (host.editorHeight(), 640);
    }
    pumpMessages (10);
}
} // namespace

TEST (Lv2Unload, RepeatedLoadEditorAndUnloadLevelsOff)
{
    ASSERT_FALSE (lv2LibraryIsMapped());

    const auto warmUps = juce::SystemStats::getEnvironmentVariable ("TONVIK_UNLOAD_WARM_UPS", "5").getIntValue();
    for (int i = 0; i < warmUps; ++i)
    {
        ASSERT_NO_FATAL_FAILURE (loadShowAndUnload());
        ASSERT_FALSE (lv2LibraryIsMapped()) << "the host unloads the library with its last instance";
    }

    const auto warm = heapBytesInUse();
    // A run under a memory checker may ask for fewer cycles.
    const auto cycles = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("TONVIK_UNLOAD_CYCLES", "25").getIntValue());
    for (int i = 0; i < cycles; ++i)
        ASSERT_NO_FATAL_FAILURE (loadShowAndUnload());
    const auto grown = (double) heapBytesInUse() - (double) warm;

    std::cout << "heap growth over " << cycles << " cycles: " << grown / 1024.0 << " KiB\n";
    EXPECT_LT (grown, cycles * 8.0 * 1024) << "about " << grown / cycles / 1024.0 << " KiB per cycle stays behind";
}
