// The VST3 edit controller's terminate, called on the host's thread, does not return while a
// callback of the processor runs through the controller on the plug-in's own message thread
// (which it runs until a host lends it a run loop).
#include "Vst3DirectHost.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
using namespace tonvik::hosting;
using namespace std::chrono_literals;

/** The host's handler: its first performEdit holds the plug-in's message thread inside the
    controller's callback until the host has called terminate, then waits a while longer and
    notes whether terminate came back meanwhile. */
class HoldingComponentHandler final : public Steinberg::Vst::IComponentHandler
{
public:
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override
    {
        std::unique_lock<std::mutex> guard (lock);
        if (held)
            return Steinberg::kResultOk;
        held = inCallback = true;
        changed.notify_all();
        changed.wait_for (guard, 10s, [this] { return terminateCalled; });
        changed.wait_for (guard, holdAfterTerminate, [this] { return terminateReturned; });
        terminateReturnedDuringCallback = terminateReturned;
        inCallback = false;
        changed.notify_all();
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override { return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid)
             || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Vst::IComponentHandler::iid))
        {
            *object = this;
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> guard (lock);
        return changed.wait_for (guard, 20s, [this] { return held; });
    }

    void noteTerminate (bool returned)
    {
        const std::lock_guard<std::mutex> guard (lock);
        (returned ? terminateReturned : terminateCalled) = true;
        changed.notify_all();
    }

    /** Whether terminate returned while the held callback ran; nothing if it never ended. */
    std::optional<bool> verdict()
    {
        std::unique_lock<std::mutex> guard (lock);
        if (! changed.wait_for (guard, 20s, [this] { return ! inCallback; }))
            return std::nullopt;
        return terminateReturnedDuringCallback;
    }

private:
    static constexpr auto holdAfterTerminate = 400ms;

    std::mutex lock;
    std::condition_variable changed;
    bool held = false, inCallback = false, terminateCalled = false, terminateReturned = false;
    bool terminateReturnedDuringCallback = false;
};

/** The host's handler that counts the calls it gets after the host has terminated the controller. */
class CountingComponentHandler final : public Steinberg::Vst::IComponentHandler
{
public:
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return note(); }
    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return note(); }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return note(); }
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override { return note(); }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::atomic<bool> terminated { false };
    std::atomic<int> callsAfterTerminate { 0 };

private:
    Steinberg::tresult note()
    {
        if (terminated.load())
            ++callsAfterTerminate;
        return Steinberg::kResultOk;
    }
};

std::optional<Steinberg::Vst::ParamID> parameterNamed (Steinberg::Vst::IEditController& controller, const char16_t* title)
{
    for (Steinberg::int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info {};
        if (controller.getParameterInfo (i, info) == Steinberg::kResultOk
             && std::u16string (reinterpret_cast<const char16_t*> (info.title)) == title)
            return info.id;
    }
    return std::nullopt;
}
} // namespace

// A cutoff set between two whole hertz is reported back snapped from the message thread: that
// report runs through the controller into the host's performEdit, held there. The host has
// disconnected the two parts first, as hosts do before terminating them.
TEST (Vst3ControllerTeardown, TerminateWaitsForTheControllersCallbackOnTheMessageThread)
{
    HoldingComponentHandler handler;
    Vst3DirectHost host;
    ASSERT_TRUE (host.isValid());
    auto& controller = host.editController();
    ASSERT_EQ (controller.setComponentHandler (&handler), Steinberg::kResultOk);
    const auto cutoff = parameterNamed (controller, u"EQ HPF");
    ASSERT_TRUE (cutoff.has_value());

    host.disconnectComponents();
    controller.setParamNormalized (*cutoff, 0.123456789);
    ASSERT_TRUE (handler.waitUntilHeld()) << "the snapped cutoff never reached the host";

    handler.noteTerminate (false);
    EXPECT_EQ (host.terminateController(), Steinberg::kResultOk);
    handler.noteTerminate (true);

    const auto returnedDuringCallback = handler.verdict();
    ASSERT_TRUE (returnedDuringCallback.has_value());
    EXPECT_FALSE (*returnedDuringCallback) << "terminate returned while the message thread ran the controller's callback";
}

// Without a hold: each instance is terminated and released 0 to 16 ms after a cutoff between two
// whole hertz, while the message thread may be reporting it back. Under ThreadSanitizer a
// terminate that is not kept apart from that report is a race.
TEST (Vst3ControllerTeardown, CyclesOfReportAndTerminateLeaveNoCallbackBehind)
{
    for (int cycle = 0; cycle < 40; ++cycle)
    {
        CountingComponentHandler handler;
        {
            Vst3DirectHost host;
            ASSERT_TRUE (host.isValid());
            auto& controller = host.editController();
            controller.setComponentHandler (&handler);
            const auto cutoff = parameterNamed (controller, u"EQ HPF");
            ASSERT_TRUE (cutoff.has_value());

            controller.setParamNormalized (*cutoff, 0.1 + 0.01 * cycle + 0.000123);
            std::this_thread::sleep_for (std::chrono::milliseconds (2 * (cycle % 9)));
            host.disconnectComponents();
            host.terminateController();
            handler.terminated = true;
        }
        EXPECT_EQ (handler.callsAfterTerminate.load(), 0) << "cycle " << cycle;
    }
}
