// Run under -DTONVIK_SANITIZE=address,undefined (leaks, overruns) and =thread (races);
// the checks below make them meaningful in a plain build too.
#include "cabpath/SlotRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace tonvik::test;

namespace
{
using Cat = TestCatalogue;

constexpr int validFactoryIRs[] = { Cat::tapsA, Cat::tapsMinusA, Cat::taps02, Cat::taps03, Cat::taps04, Cat::noise };

CabCore::UserIRBank::IRList twoUserIRs (double rate)
{
    CabCore::UserIRBank::IRList irs;
    irs.push_back (makeUserIR ({ 1.0f, 0.6f }, rate, "u1"));
    irs.push_back (makeUserIR (decayingNoise (700, rate, 9), rate, "u2"));
    return irs;
}

bool allFinite (const std::vector<float>& x, float limit)
{
    for (auto v : x)
        if (! std::isfinite (v) || std::abs (v) > limit)
            return false;
    return true;
}

/** Services and processes silence until nothing is left in flight. */
void drain (SlotRig& rig)
{
    for (int i = 0; i < 50 && rig.slot.hasPendingWork(); ++i)
    {
        rig.slot.serviceRequests();
        rig.runConstant (0.0f, 1024);
    }
    rig.slot.serviceRequests();
}
} // namespace

TEST (ConvolverSlotStress, ThousandSwitchServiceAndProcessCycles)
{
    SlotRig rig (48000.0, 64);
    CabCore::UserIRBank bank;
    bank.publish (twoUserIRs (48000.0));
    rig.slot.setBank (&bank);
    rig.slot.loadInitialIRs (Cat::noise);

    juce::Random random (42);
    std::vector<float> input (64);
    for (int cycle = 0; cycle < 1000; ++cycle)
    {
        switch (cycle % 7)
        {
            case 3:  rig.slot.requestUserIR (1 + cycle % 2); break;
            case 5:  rig.slot.clearUserIR(); break;
            default: rig.slot.requestFactoryIR (validFactoryIRs[(size_t) random.nextInt (6)]); break;
        }
        rig.slot.serviceRequests();

        for (auto& v : input)
            v = random.nextFloat() * 2.0f - 1.0f;
        const auto out = rig.run (input);
        ASSERT_TRUE (allFinite (out, 100.0f)) << "cycle " << cycle;
    }

    rig.slot.clearUserIR();
    rig.slot.requestFactoryIR (Cat::taps04);
    drain (rig);
    EXPECT_FALSE (rig.slot.hasPendingWork());
    EXPECT_NEAR (rig.tapRatio(), 0.4f, 1.0e-4f);
}

TEST (ConvolverSlotStress, RequestsServiceAndProcessingOnThreeThreads)
{
    SlotRig rig (44100.0, 128);
    CabCore::UserIRBank bank;
    bank.publish (twoUserIRs (44100.0));
    rig.slot.setBank (&bank);
    // No initial load: the first engine is installed while all three threads run.

    std::atomic<bool> requestsDone { false }, stop { false }, badOutput { false };
    std::atomic<int> services { 0 }, blocks { 0 }, pendingSeen { 0 };

    // Any thread may ask for a factory IR (the parameter listener runs on the host's threads).
    std::thread requester ([&]
    {
        juce::Random random (7);
        for (int i = 0; i < 3000; ++i)
        {
            rig.slot.requestFactoryIR (validFactoryIRs[(size_t) random.nextInt (6)]);
            if (i % 8 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        requestsDone = true;
    });

    // The message thread: services the slot and switches user IRs.
    std::thread messageThread ([&]
    {
        int round = 0;
        while (! stop)
        {
            if (! requestsDone && ++round % 10 == 0)
            {
                if (round % 20 == 0)
                    rig.slot.requestUserIR (1 + (round / 20) % 2);
                else
                    rig.slot.clearUserIR();
            }
            rig.slot.serviceRequests();
            ++services;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // The audio thread: processes blocks and asks whether work is waiting.
    std::thread audioThread ([&]
    {
        juce::Random random (3);
        std::vector<float> buffer (128);
        while (! stop)
        {
            for (auto& v : buffer)
                v = random.nextFloat() - 0.5f;
            float* channels[] = { buffer.data() };
            juce::dsp::AudioBlock<float> block (channels, 1, buffer.size());
            rig.slot.process (juce::dsp::ProcessContextReplacing<float> (block));
            if (! allFinite (buffer, 100.0f))
                badOutput = true;
            if (rig.slot.hasPendingWork())
                ++pendingSeen;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    requester.join();
    // The threads keep going until each has had its turns: on a loaded machine one build
    // of an IR can take the message thread hundreds of milliseconds.
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while ((services.load() <= 10 || blocks.load() <= 100) && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (20);
    juce::Thread::sleep (200);
    stop = true;
    messageThread.join();
    audioThread.join();

    EXPECT_FALSE (badOutput.load());
    EXPECT_GT (services.load(), 10);
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (pendingSeen.load(), 0);

    // Once quiet, the newest wish is what plays.
    rig.slot.clearUserIR();
    rig.slot.requestFactoryIR (Cat::taps02);
    rig.slot.requestFactoryIR (Cat::taps03);
    drain (rig);
    EXPECT_FALSE (rig.slot.hasPendingWork());
    EXPECT_NEAR (rig.tapRatio(), 0.3f, 1.0e-4f);
}
