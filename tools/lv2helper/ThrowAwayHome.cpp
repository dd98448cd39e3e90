// Linked into the LV2 manifest helper: before its main() runs, point HOME at a
// fresh temporary folder, and remove that folder again when the helper exits.
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>

namespace
{
std::string& throwAwayHome()
{
    static std::string path;
    return path;
}

int removeEntry (const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove (path);
}

void removeThrowAwayHome()
{
    if (! throwAwayHome().empty())
        ::nftw (throwAwayHome().c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

const bool homeIsSet = []
{
    char pattern[] = "/tmp/tonvik-build-home-XXXXXX";
    if (::mkdtemp (pattern) == nullptr)
        return false;
    throwAwayHome() = pattern;
    ::setenv ("HOME", pattern, 1);
    std::atexit (removeThrowAwayHome);
    return true;
}();
} // namespace
