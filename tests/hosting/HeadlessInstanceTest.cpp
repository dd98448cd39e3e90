// Instances without an editor (a host without a UI, an offline render) open no X connection,
// and none goes to a display that the environment does not name: the host must not die
// with an X server that it never asked the plug-in to use.
#include "FakeXServer.h"
#include "HostingSupport.h"
#include "Lv2DirectHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace tonvik::hosting;

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Instantiates, saves and restores the LV2 as a lilv host without a UI does, and renders
    through both formats: everything but an editor. */
void runWithoutEditor()
{
    {
        Lv2DirectHost lv2;
        ASSERT_TRUE (lv2.isValid());
        const auto saved = lv2.savedState();
        EXPECT_EQ (lv2.restoreState (saved), LV2_STATE_SUCCESS);
        pumpMessages (100);
    }
    for (auto load : { loadVst3, loadLv2 })
    {
        const auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        EXPECT_TRUE (allFinite (render (*plugin)));
        settle (*plugin);
    }
    pumpMessages (100);
}
} // namespace

TEST (HeadlessInstance, OpensNoDisplayBeforeAnEditorIsMade)
{
    FakeXServer server (700);
    ASSERT_TRUE (server.isListening());
    const ScopedEnvironment display ("DISPLAY", server.displayName().c_str());

    ASSERT_NO_FATAL_FAILURE (runWithoutEditor());
    EXPECT_EQ (server.connections(), 0) << "a connection went to " << server.displayName();
}

TEST (HeadlessInstance, WithoutDisplayTheEditorShowsNothingAndTheInstanceLives)
{
    // Listens at ":0", where the framework used to connect when DISPLAY was unset: only with
    // X sockets of its own (tests/hosting/private-x-sockets.sh), as other tests' X servers
    // take ":0" too.
    if (std::getenv ("TONVIK_PRIVATE_X_SOCKETS") == nullptr)
        GTEST_SKIP() << "runs as hosting.HeadlessInstance.WithoutDisplayOnPrivateXSockets";
    FakeXServer defaultServer (0, true);
    ASSERT_TRUE (defaultServer.isListening());
    const ScopedEnvironment display ("DISPLAY", nullptr);

    ASSERT_NO_FATAL_FAILURE (runWithoutEditor());
    {
        Lv2DirectHost lv2;
        ASSERT_TRUE (lv2.isValid());
        EXPECT_TRUE (lv2.openEditor (reinterpret_cast<void*> (std::uintptr_t { 1 })));
        for (int i = 0; i < 5; ++i)
        {
            lv2.idleEditor();
            pumpMessages (10);
        }
        lv2.closeEditor();
        EXPECT_FALSE (lv2.savedState().isEmpty());
    }
    EXPECT_EQ (defaultServer.connections(), 0) << "a connection went to :0, which nothing named";
}
