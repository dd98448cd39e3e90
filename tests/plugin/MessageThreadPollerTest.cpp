#include "plugin/MessageThreadPoller.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

using zelmora::rt::MessageThreadPoller;
using tonvik::test::pumpMessagesFor;
using tonvik::test::pumpMessagesUntil;

namespace
{
// Far above what a loaded machine needs to pass a message around; the tests below count
// wake-ups and runs, and use time only to give up.
constexpr int giveUpMs = 10000;

/** A started poller left to fall asleep, as after a quiet spell. */
void pumpUntilAsleep (MessageThreadPoller& poller)
{
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! poller.isAwake(); }, giveUpMs));
}
} // namespace

TEST (MessageThreadPoller, ManyRequestsFromSeveralThreadsBetweenTwoTicksRunOnce)
{
    std::atomic<int> runs { 0 };
    MessageThreadPoller poller ([&] { runs.fetch_add (1); });
    poller.start (16);

    std::vector<std::thread> requesters;
    for (int t = 0; t < 4; ++t)
        requesters.emplace_back ([&] {
            for (int i = 0; i < 10; ++i)
                poller.request();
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
            poller->request();
    });
    poller->start (16);

    poller->request();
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

    started.start (16);
    std::thread audioLike ([&] {
        started.request();
        idle.request();
    });
    audioLike.join();
    idle.request();

    EXPECT_TRUE (pumpMessagesUntil ([&] { return startedRuns.load() > 0; }, giveUpMs));
    pumpMessagesFor (60);
    EXPECT_EQ (startedRuns.load(), 1);
    EXPECT_TRUE (ranOnMessageThread.load());
    EXPECT_EQ (idleRuns.load(), 0);
    EXPECT_FALSE (idle.isTimerRunning());
}

TEST (MessageThreadPoller, DestroyedPollerNeverRunsItsCallbackAgain)
{
    auto runs = std::make_shared<std::atomic<int>> (0);
    {
        MessageThreadPoller poller ([runs] { runs->fetch_add (1); });
        poller.start (1);
        pumpUntilAsleep (poller);
        // Asleep: this request posts a wake to the message thread, which must find nobody.
        std::thread audioLike ([&] { poller.request(); });
        audioLike.join();
    }
    pumpMessagesFor (50);
    EXPECT_EQ (runs->load(), 0);
}

// The case that used to wait for a slowed-down poll: a request from the audio thread after a
// long quiet spell is served by a wake, not found by a tick.
TEST (MessageThreadPoller, SleepsWhileNothingIsAskedAndAWakeServesARequestFromAnyThread)
{
    std::atomic<int> runs { 0 };
    MessageThreadPoller poller ([&] { runs.fetch_add (1); });
    poller.start (16);
    pumpUntilAsleep (poller);
    auto& waker = *zelmora::rt::MessageThreadWaker::shared();

    // Asleep: no timer, and the waker thread blocks.
    const auto wakesBefore = waker.getWakeCount();
    pumpMessagesFor (300);
    EXPECT_FALSE (poller.isTimerRunning());
    EXPECT_EQ (waker.getWakeCount(), wakesBefore);
    EXPECT_EQ (runs.load(), 0);

    // From another thread: one wake, one run, then asleep again after one quiet tick.
    std::thread audioLike ([&] { poller.request(); });
    audioLike.join();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return runs.load() > 0; }, giveUpMs));
    EXPECT_EQ (waker.getWakeCount(), wakesBefore + 1);
    EXPECT_EQ (runs.load(), 1);
    pumpUntilAsleep (poller);
    EXPECT_EQ (runs.load(), 1);

    // On the message thread the poller wakes itself, without the waker thread.
    poller.request();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return runs.load() > 1; }, giveUpMs));
    EXPECT_EQ (waker.getWakeCount(), wakesBefore + 1);

    // Awake, it ticks: a request then needs no wake and runs at the next tick.
    ASSERT_TRUE (poller.isTimerRunning());
    EXPECT_EQ (poller.getTimerInterval(), 16);
    std::thread again ([&] { poller.request(); });
    again.join();
    poller.timerCallback();
    EXPECT_EQ (runs.load(), 3);
    EXPECT_EQ (waker.getWakeCount(), wakesBefore + 1);
    poller.timerCallback();
    EXPECT_FALSE (poller.isAwake());
    EXPECT_FALSE (poller.isTimerRunning());
}

// Requests that land while the poller is going to sleep must not be lost: each one is waited
// for before the next, at random spacings around the tick.
TEST (MessageThreadPoller, NoRequestIsLostWhileThePollerFallsAsleep)
{
    std::atomic<int> runs { 0 };
    MessageThreadPoller poller ([&] { runs.fetch_add (1); });
    poller.start (2);

    std::atomic<bool> finished { false }, lost { false };
    std::thread requester ([&] {
        std::mt19937 random (7);
        for (int i = 0; i < 150 && ! lost.load(); ++i)
        {
            std::this_thread::sleep_for (std::chrono::microseconds (random() % 5000));
            const auto before = runs.load();
            poller.request();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (giveUpMs);
            while (runs.load() == before)
            {
                if (std::chrono::steady_clock::now() > deadline)
                {
                    lost = true;
                    break;
                }
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        }
        finished = true;
    });
    pumpMessagesUntil ([&] { return finished.load(); }, 600000);
    requester.join();
    EXPECT_FALSE (lost.load());
}

// The window that the test above reaches only by chance: a request from another thread after the
// tick found none, while the poller still counts as awake, wakes nobody itself.
TEST (MessageThreadPoller, ARequestLandingAsThePollerFallsAsleepIsServed)
{
    std::atomic<int> runs { 0 };
    MessageThreadPoller poller ([&] { runs.fetch_add (1); });
    int sleeps = 0;
    poller.beforeFallingAsleep = [&]
    {
        if (sleeps++ == 0)
        {
            std::thread audioLike ([&] { poller.request(); });
            audioLike.join();
        }
    };
    poller.start (16);

    EXPECT_TRUE (pumpMessagesUntil ([&] { return runs.load() > 0; }, giveUpMs));
    EXPECT_EQ (runs.load(), 1);
    pumpUntilAsleep (poller);
    EXPECT_EQ (runs.load(), 1);
    EXPECT_EQ (sleeps, 2);
}
