/*
 * Starts the system's browser opener and reports the outcome later through a callback. On Linux
 * and BSD, open puts the child process and its callback in a list guarded by the mutex, and the
 * background thread polls that list until the process has ended. Elsewhere the result is known at
 * once. On both paths the callback is posted with callAsync and runs only while alive still
 * exists.
 */
#include "editor/BrowserLaunch.h"

#include <juce_events/juce_events.h>

namespace tonvik::editor
{
namespace
{
constexpr int firstCheckMs = 10;
constexpr int slowestCheckMs = 500;
} // namespace

BrowserLaunch::BrowserLaunch() : juce::Thread ("Browser launch")
{
}

BrowserLaunch::~BrowserLaunch()
{
    // An idle thread waits without a time limit and must be woken to see the exit flag. It has to
    // stop before the list and the mutex it uses are destroyed.
    signalThreadShouldExit();
    notify();
    stopThread (2000);
    // A browser still running is left to run; its result is no longer wanted.
    alive.reset();
}

juce::StringArray BrowserLaunch::commandFor (const juce::String& target)
{
    juce::StringArray openers { "xdg-open", "x-www-browser", "firefox", "mozilla", "google-chrome",
                                "chromium-browser", "chromium", "opera", "konqueror" };
    for (auto& opener : openers)
        opener << " \"$1\"";
    // The shell takes "sh" as $0 and the target as $1, so characters such as & in an address are
    // not parsed as script. The || chain ends at the first opener that exits with 0.
    return { "/bin/sh", "-c", openers.joinIntoString (" || "), "sh", target };
}

void BrowserLaunch::deliver (std::function<void (bool)> onResult, bool opened)
{
    if (onResult)
        onResult (opened);
}

void BrowserLaunch::open (const juce::URL& target, std::function<void (bool opened)> onResult)
{
   #if JUCE_LINUX || JUCE_BSD
    auto process = std::make_unique<juce::ChildProcess>();
    if (! process->start (commandFor (target.toString (true)), 0))
    {
        // Posted rather than called directly, so the callback does not run inside open.
        const std::weak_ptr<bool> weak (alive);
        juce::MessageManager::callAsync ([weak, onResult] { if (! weak.expired()) deliver (onResult, false); });
        return;
    }
    {
        const std::lock_guard<std::mutex> scope (lock);
        running.push_back ({ std::move (process), std::move (onResult) });
    }
    if (! isThreadRunning())
        startThread();
    notify();
   #else
    const auto opened = target.launchInDefaultBrowser();
    const std::weak_ptr<bool> weak (alive);
    juce::MessageManager::callAsync ([weak, onResult, opened] { if (! weak.expired()) deliver (onResult, opened); });
   #endif
}

void BrowserLaunch::run()
{
    const std::weak_ptr<bool> weak (alive);
    // The pause doubles with each timeout, 10, 20, 40 and so on to 320, then stays at 500; a
    // notify sets it back to 10.
    auto checkMs = firstCheckMs;

    while (! threadShouldExit())
    {
        // Finished entries are moved out under the lock and handled after it is released, so open
        // is not held up meanwhile.
        std::vector<Running> finished;
        bool anyRunning = false;
        {
            const std::lock_guard<std::mutex> scope (lock);
            for (auto it = running.begin(); it != running.end();)
            {
                if (it->process->isRunning())
                {
                    ++it;
                    continue;
                }
                finished.push_back (std::move (*it));
                it = running.erase (it);
            }
            anyRunning = ! running.empty();
        }

        for (auto& done : finished)
        {
            const auto opened = done.process->getExitCode() == 0;
            juce::MessageManager::callAsync ([weak, onResult = std::move (done.onResult), opened]
            {
                if (! weak.expired())
                    deliver (onResult, opened);
            });
        }

        // Checked often at first (a missing browser fails at once), then seldom while a
        // browser keeps its opener running; asleep when nothing runs.
        if (wait (anyRunning ? checkMs : -1))
            checkMs = firstCheckMs;
        else
            checkMs = juce::jmin (slowestCheckMs, checkMs * 2);
    }
}
} // namespace tonvik::editor
