// A frame that the framework paints is on the X server when the message that painted it ends.
// A loop that reads the connection only when input arrives (a plug-in host's idle call, the
// app's own message loop alike) sends nothing by itself, and the frame timer sleeps once
// nothing is left to paint: a frame left in the connection showed the old picture for seconds.
#include "XHostWindows.h"
#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
struct FrameSwatch : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (colour);
        ++paints;
    }

    juce::Colour colour { 0xff202020 };
    int paints = 0;
};

/** Handles one message or window event at a time until `done`, and nothing after it. */
bool dispatchOneByOneUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}
} // namespace

TEST (FramePresented, APaintedFrameIsOnTheServerWhenItsMessageEnds)
{
    tonvik::test::XHostWindows server;
    ASSERT_TRUE (server.isAvailable());

    FrameSwatch swatch;
    swatch.setOpaque (true);
    swatch.setBounds (40, 40, 240, 160);
    swatch.addToDesktop (0);
    swatch.setVisible (true);
    const auto window = (std::uintptr_t) swatch.getWindowHandle();
    ASSERT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return server.pixelAt (window, 120, 80) == 0x202020u; }, 30000))
        << "the first frame never showed";

    for (const auto colour : { 0xffc02040u, 0xff20c040u, 0xff2040c0u })
    {
        SCOPED_TRACE (juce::String::toHexString ((int) colour).toStdString());
        tonvik::test::pumpMessagesFor (300); // the frame timer asleep again, as in an untouched window
        const auto painted = swatch.paints;
        swatch.colour = juce::Colour (colour);
        swatch.repaint();
        ASSERT_TRUE (dispatchOneByOneUntil ([&] { return swatch.paints > painted; }, 30000)) << "never painted";

        // The server takes its clients' requests in its own order: it is given time, while this
        // process handles nothing more, so that only a frame already sent can arrive.
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        while (server.pixelAt (window, 120, 80) != (colour & 0xffffffu) && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);
        EXPECT_EQ (server.pixelAt (window, 120, 80), colour & 0xffffffu) << "the frame is still in the connection";
    }
}
