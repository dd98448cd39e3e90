#include "plugin/MessageThreadPoller.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using zelmora::rt::MessageThreadPoller;
using tonvik::test::pumpMessagesFor;
using tonvik::test::pumpMessagesUntil;

TEST (MessageThreadPoller, ManyRequestsFromSeveralThreadsBetweenTwoTicksRunOnce)
{
    std::atomic<int> runs { 0 };
    MessageThreadPoller poller ([&] { runs.fetch_add (1); });

    std::vector<std::thread> requesters;
    for (int t = 0; t < 4; ++t)
        requesters.emplace_back ([&] {
            for (int i = 0; i < 10; ++i)
                poller.pending.store (true);
        });
    for (auto& thread : requesters)
        thread.join();

    // Drive the tick by hand: nothing else can interleave a second run.
    poller.timerCallback();
    poller.timerCallback();
    EXPECT_EQ (runs.load(), 1);
}

TEST (MessageThreadPoller, RequestFromInsideTheCallbackRunsOnceMoreAtTheNextTick)
{
    int runs = 0;
    std::unique_ptr<MessageThreadPoller> poller;
    poller = std::make_unique<MessageThreadPoller> ([&] {
        if (++runs == 1)
            poller->pending.store (true);
    });

    poller->pending.store (true);
    poller->timerCallback();
    EXPECT_EQ (runs, 1);
    poller->timerCallback();
    EXPECT_EQ (runs, 2);
    poller->timerCallback();
    EXPECT_EQ (runs, 2);
}

TEST (MessageThreadPoller, RunsOnTheMessageThreadWhenStartedAndNeverWhenNot)
{
    std::atomic<int> startedRuns { 0 }, idleRuns { 0 };
    std::atomic<bool> ranOnMessageThread { false };
    MessageThreadPoller started ([&] {
        ranOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        startedRuns.fetch_add (1);
    });
    MessageThreadPoller idle ([&] { idleRuns.fetch_add (1); });

    started.startTimer (16);
    std::thread audioLike ([&] {
        started.pending.store (true);
        idle.pending.store (true);
    });
    audioLike.join();

    EXPECT_TRUE (pumpMessagesUntil ([&] { return startedRuns.load() > 0; }));
    pumpMessagesFor (60);
    EXPECT_EQ (startedRuns.load(), 1);
    EXPECT_TRUE (ranOnMessageThread.load());
    EXPECT_EQ (idleRuns.load(), 0);
}

TEST (MessageThreadPoller, DestroyedPollerNeverRunsItsCallbackAgain)
{
    auto runs = std::make_shared<std::atomic<int>> (0);
    {
        MessageThreadPoller poller ([runs] { runs->fetch_add (1); });
        poller.startTimer (1);
        poller.pending.store (true);
    }
    pumpMessagesFor (50);
    EXPECT_EQ (runs->load(), 0);
}

TEST (MessageThreadPoller, SlowsDownAfterAQuietSecondAndSpeedsUpOnARequest)
{
    int runs = 0;
    MessageThreadPoller poller ([&] { ++runs; });
    poller.start (16, 100);
    EXPECT_EQ (poller.getTimerInterval(), 16);

    // Ticks driven by hand, 16 ms apart: quick for a second (62 ticks are 992 ms), then slow.
    for (int i = 0; i < 62; ++i)
        poller.timerCallback();
    EXPECT_EQ (poller.getTimerInterval(), 16);
    poller.timerCallback();
    EXPECT_EQ (poller.getTimerInterval(), 100);

    // From another thread only the flag is raised: the slow tick finds it and speeds up.
    std::thread audioLike ([&] { poller.request(); });
    audioLike.join();
    EXPECT_EQ (poller.getTimerInterval(), 100);
    poller.timerCallback();
    EXPECT_EQ (runs, 1);
    EXPECT_EQ (poller.getTimerInterval(), 16);

    // On the message thread a request speeds it up at once.
    for (int i = 0; i < 63; ++i)
        poller.timerCallback();
    ASSERT_EQ (poller.getTimerInterval(), 100);
    poller.request();
    EXPECT_EQ (poller.getTimerInterval(), 16);
    poller.timerCallback();
    EXPECT_EQ (runs, 2);
}
