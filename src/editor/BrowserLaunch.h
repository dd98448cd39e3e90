#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tonvik::editor
{
/** Opens addresses in the system's web browser and tells, on the message thread, whether
    the opener succeeded. On Linux the opener is a child process (xdg-open, then the usual
    browsers) whose exit status a thread of this object waits for, so that a desktop without
    a working browser is noticed; elsewhere the framework's answer is passed on. Results of
    launches still running when this object goes are never delivered. */
class BrowserLaunch : private juce::Thread
{
public:
    BrowserLaunch();
    ~BrowserLaunch() override;

    /** Message thread. `onResult` is called later on the message thread with true when the
        opener exited with status 0 (or could not be watched) and false when it failed. */
    void open (const juce::URL& target, std::function<void (bool opened)> onResult);

    /** The command run for a target: a shell that tries each opener in turn, the target
        passed as an argument of its own. */
    static juce::StringArray commandFor (const juce::String& target);

private:
    struct Running
    {
        std::unique_ptr<juce::ChildProcess> process;
        std::function<void (bool)> onResult;
    };

    void run() override;
    static void deliver (std::function<void (bool)> onResult, bool opened);

    std::mutex lock;
    std::vector<Running> running;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
} // namespace tonvik::editor
