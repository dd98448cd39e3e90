#pragma once

// CPU time per thread of this process, from the kernel's per-thread clocks, so that a row
// counts exactly the threads it names.
#include <dirent.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>
#include <utility>

namespace tonvik::bench
{
inline pid_t currentThreadId() { return (pid_t) syscall (SYS_gettid); }

/** CPU seconds of thread `tid` of this process, from its own CPU clock. */
inline double threadCpuSeconds (pid_t tid)
{
    const auto clock = (clockid_t) ((~(unsigned) tid << 3) | 6u); // the kernel's per-thread scheduler clock
    timespec t {};
    if (clock_gettime (clock, &t) != 0)
        return 0.0;
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** Every thread of the process with its CPU seconds so far. */
inline std::map<pid_t, double> allThreadTimes()
{
    std::map<pid_t, double> times;
    if (auto* dir = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (dir))
            if (const auto tid = (pid_t) std::atoi (entry->d_name); tid > 0)
                times[tid] = threadCpuSeconds (tid);
        closedir (dir);
    }
    return times;
}

/** CPU seconds spent between two snapshots, split into `tid` and all other threads;
    a thread that began in between counts from zero. */
inline std::pair<double, double> spentBetween (const std::map<pid_t, double>& before, const std::map<pid_t, double>& after, pid_t tid)
{
    double own = 0.0, others = 0.0;
    for (const auto& [id, seconds] : after)
    {
        const auto it = before.find (id);
        const auto spent = seconds - (it != before.end() ? it->second : 0.0);
        (id == tid ? own : others) += spent;
    }
    return { own, others };
}

/** CPU seconds of the calling thread. */
inline double ownCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** CPU seconds of the threads in `tids` (threads that ended count no more). */
inline double cpuSecondsOf (const std::set<pid_t>& tids)
{
    double sum = 0.0;
    for (auto tid : tids)
        sum += threadCpuSeconds (tid);
    return sum;
}
} // namespace tonvik::bench
