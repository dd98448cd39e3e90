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
        std::ifstream (folder + "comm") >> thread.name;
        std::ifstream status (folder + "status");
        for (std::string line; std::getline (status, line);)
            if (line.find ("ctxt_switches:") != std::string::npos)
                thread.switches += std::atol (line.substr (line.find (':') + 1).c_str());
        threads[tid] = thread;
    }
    closedir (dir);
    return threads;
}
} // namespace

TEST (IdleInstance, AnInstanceWithoutEditorThatIsNotPlayingWakesNoThread)
{
    Lv2DirectHost lv2;
    ASSERT_TRUE (lv2.isValid());
    lv2.activate();
    // The instance's start-up work done (its first engines built on the message thread).
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));

    const auto before = otherThreads();
    std::this_thread::sleep_for (std::chrono::milliseconds (2500));
    const auto after = otherThreads();

    ASSERT_FALSE (before.empty());
    for (const auto& [tid, thread] : after)
    {
        const auto earlier = before.find (tid);
        const auto woke = thread.switches - (earlier != before.end() ? earlier->second.switches : 0);
        EXPECT_EQ (woke, 0) << "thread " << thread.name << " (" << tid << ") woke " << woke << " times"
                            << (earlier == before.end() ? ", started meanwhile" : "");
    }
    lv2.deactivate();
}
