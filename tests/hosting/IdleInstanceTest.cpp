// An instance that is not playing and has no editor wakes no thread of the process: the
// plug-in's message thread and its timer thread sleep until something is asked of them.
#include "Lv2DirectHost.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace tonvik::hosting;

struct ThreadWakeUps
{
    std::string name;
    long switches = 0;
};

/** Every thread of the process but the caller, with its context switches so far (each time
    it slept and woke counts at least one). */
std::map<int, ThreadWakeUps> otherThreads()
{
    std::map<int, ThreadWakeUps> threads;
    const auto self = (int) syscall (SYS_gettid);
    auto* dir = opendir ("/proc/self/task");
    if (dir == nullptr)
        return threads;
    while (auto* entry = readdir (dir))
    {
        const auto tid = std::atoi (entry->d_name);
        if (tid <= 0 || tid == self)
            continue;
        const auto folder = "/proc/self/task/" + std::to_string (tid) + "/";
        ThreadWakeUps thread;
        std::ifstream comm (folder + "comm");
        std::getline (comm, thread.name);
        std::ifstream status (folder + "status");
        for (std::string line; std::getline (status, line);)
            if (line.find ("ctxt_switches:") != std::string::npos)
                thread.switches += std::atol (line.substr (line.find (':') + 1).c_str());
        threads[tid] = thread;
    }
    closedir (dir);
    return threads;
}
/** The threads that woke between two snapshots, with how often. */
std::vector<std::string> threadsThatWoke (const std::map<int, ThreadWakeUps>& before, const std::map<int, ThreadWakeUps>& after)
{
    std::vector<std::string> woken;
    for (const auto& [tid, thread] : after)
    {
        const auto earlier = before.find (tid);
        const auto woke = thread.switches - (earlier != before.end() ? earlier->second.switches : 0);
        if (woke != 0)
            woken.push_back (thread.name + " (" + std::to_string (tid) + ") woke " + std::to_string (woke) + " times"
                             + (earlier == before.end() ? ", started meanwhile" : ""));
    }
    return woken;
}

std::vector<std::string> threadsWakingWithin (int milliseconds)
{
    const auto before = otherThreads();
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
    return threadsThatWoke (before, otherThreads());
}
} // namespace

TEST (IdleInstance, AnInstanceWithoutEditorThatIsNotPlayingWakesNoThread)
{
    Lv2DirectHost lv2;
    ASSERT_TRUE (lv2.isValid());
    lv2.activate();
    // The instance's start-up work done (its first engines built on the message thread).
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    ASSERT_FALSE (otherThreads().empty());
    EXPECT_EQ (threadsWakingWithin (2500), std::vector<std::string>());
    lv2.deactivate();
}

TEST (IdleInstance, AnInstanceThatStoppedPlayingWakesNoThread)
{
    Lv2DirectHost lv2;
    ASSERT_TRUE (lv2.isValid());
    lv2.activate();
    lv2.play (200);
    // What the blocks asked of the message thread done.
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    EXPECT_EQ (threadsWakingWithin (2500), std::vector<std::string>());
    lv2.deactivate();
}
