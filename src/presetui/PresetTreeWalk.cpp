/*
 * Walks a folder tree with POSIX calls and appends the preset files it finds to the caller's list.
 * Folders wait in a queue, and listing one adds its subfolders at the back. The visited set, entry
 * count and end flag belong to one walk and start afresh with each call. Folders that cannot be
 * read are skipped silently, and files found before a limit or a stop remain in the list.
 */
#include "presetui/PresetTreeWalk.h"

#include <deque>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>

#if defined(__linux__)
 #include <linux/magic.h>
 #include <sys/vfs.h>
#endif

#include <climits>
#include <cstdlib>

namespace tonvik::presetui
{
namespace
{
bool isBelowOrAt (const std::string& path, const char* root)
{
    const std::string r (root);
    // The character after the root must be a slash, so "/proc/1" matches "/proc" but "/process"
    // does not.
    return path == r || (path.size() > r.size() && path.compare (0, r.size(), r) == 0 && path[r.size()] == '/');
}

#if defined(__linux__)
bool isPseudoFileSystemType (long type)
{
    switch (type)
    {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEVPTS_SUPER_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case BPF_FS_MAGIC:
            return true;
        default:
            return false;
    }
}
#endif

bool isPseudoPath (const char* path)
{
    char real[PATH_MAX];
    // A path that cannot be resolved, such as a missing folder, counts as pseudo and is not
    // entered. Resolving first also catches a link elsewhere that leads into one of the roots
    // below.
    if (::realpath (path, real) == nullptr)
        return true;

    const std::string resolved (real);
    for (const auto* root : { "/proc", "/sys", "/dev" })
        if (isBelowOrAt (resolved, root))
            return true;

   #if defined(__linux__)
    struct statfs info {};
    // Catches such file systems mounted outside the usual roots. When statfs fails, the folder
    // counts as ordinary.
    return ::statfs (real, &info) == 0 && isPseudoFileSystemType ((long) info.f_type);
   #else
    return false;
   #endif
}

// Closes the folder on every way out of the listing, including the early return at a limit.
// Copying is disabled because two owners would close the same handle twice.
struct ScopedDir
{
    explicit ScopedDir (DIR* d) noexcept : dir (d) {}
    ~ScopedDir() { if (dir != nullptr) ::closedir (dir); }
    ScopedDir (const ScopedDir&) = delete;
    ScopedDir& operator= (const ScopedDir&) = delete;
    DIR* dir;
};

// The state of a single walk. It keeps references to the limits, the stop function and the output
// list, so these must outlive it, and its time limit runs from construction.
class TreeWalk
{
public:
    TreeWalk (const PresetScanLimits& l, const std::function<bool()>& stop, std::vector<juce::File>& o)
        : limits (l), shouldStop (stop), out (o),
          deadline (juce::Time::getMillisecondCounterHiRes() + (double) limits.maxMilliseconds)
    {
    }

    /** Breadth first, so presets near the top are found before a link into a large tree uses up the limits. */
    void walk (const std::string& top)
    {
        std::deque<std::pair<std::string, int>> pending { { top, 0 } };
        while (! pending.empty() && ! ended)
        {
            // Copied rather than referenced, because the next line destroys the queue's front
            // element.
            const auto [path, depth] = pending.front();
            pending.pop_front();
            listFolder (path, depth, pending);
        }
    }

private:
    void listFolder (const std::string& path, int depth, std::deque<std::pair<std::string, int>>& pending)
    {
        struct stat info {};
        if (::stat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode))
            return;
        // stat follows links, so device and inode identify the real folder whatever path led to
        // it. A link back to a parent finds its pair already in the set and ends there.
        if (! visited.insert ({ (unsigned long long) info.st_dev, (unsigned long long) info.st_ino }).second)
            return;
        if (isPseudoPath (path.c_str()))
            return;

        const ScopedDir folder (::opendir (path.c_str()));
        if (folder.dir == nullptr)
            return;

        while (auto* entry = ::readdir (folder.dir))
        {
            // Asked before "." and ".." are skipped, so these count towards the entry limit as
            // well.
            if (mustEnd())
                return;

            const std::string name (entry->d_name);
            if (name == "." || name == "..")
                continue;

            const auto child = path + "/" + name;
            struct stat childInfo {};
            // Broken links fail here, as do entries removed since they were listed.
            if (::stat (child.c_str(), &childInfo) != 0)
                continue;

            if (S_ISDIR (childInfo.st_mode))
            {
                // The top folder has depth 0. With maxDepth 2, folders at depths 0, 1 and 2 are
                // listed and nothing deeper is queued.
                if (depth < limits.maxDepth)
                    pending.emplace_back (child, depth + 1);
            }
            else if (S_ISREG (childInfo.st_mode) && name.size() > 4 && name.compare (name.size() - 4, 4, ".zlm") == 0)
            {
                // The extension must be lower case with something before it: "A.ZLM" and ".zlm"
                // are passed over. Only folders are checked for repeats, so a file reached through
                // two links is listed twice.
                out.push_back (juce::File (juce::String::fromUTF8 (child.c_str(), (int) child.size())));
            }
        }
    }

    bool mustEnd()
    {
        // Once set, the flag stays set and the stop function is not called again. The clock is
        // read only at every 64th entry, so the walk can overrun its deadline by the entries in
        // between.
        if (! ended)
            ended = ++entries > limits.maxEntries
                 || (shouldStop && shouldStop())
                 || ((entries & 63) == 0 && juce::Time::getMillisecondCounterHiRes() > deadline);
        return ended;
    }

    // Must stay declared before the deadline, whose initialiser reads it.
    const PresetScanLimits& limits;
    const std::function<bool()>& shouldStop;
    std::vector<juce::File>& out;
    const double deadline;
    std::set<std::pair<unsigned long long, unsigned long long>> visited;
    long long entries = 0;
    bool ended = false;
};
} // namespace

bool isPseudoFileSystemFolder (const juce::File& folder)
{
    return isPseudoPath (folder.getFullPathName().toRawUTF8());
}

void collectPresetFiles (const juce::File& folder, const PresetScanLimits& limits,
                         const std::function<bool()>& shouldStop, std::vector<juce::File>& out)
{
    TreeWalk walk (limits, shouldStop, out);
    walk.walk (folder.getFullPathName().toStdString());
}
} // namespace tonvik::presetui
