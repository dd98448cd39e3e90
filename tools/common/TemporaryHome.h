#pragma once

// Points HOME at a fresh temporary folder for the life of the object and removes
// the folder afterwards: JUCE resolves every user folder from HOME, and nothing a
// test, benchmark or build step does may land in the real home folder.
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>

namespace tonvik
{
class TemporaryHome
{
public:
    explicit TemporaryHome (const char* prefix = "tonvik-home")
    {
        std::string pattern = std::string ("/tmp/") + prefix + "-XXXXXX";
        if (::mkdtemp (pattern.data()) != nullptr)
        {
            path = pattern;
            ::setenv ("HOME", path.c_str(), 1);
        }
    }

    ~TemporaryHome()
    {
        if (! path.empty())
            ::nftw (path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    bool isValid() const noexcept { return ! path.empty(); }
    const std::string& getPath() const noexcept { return path; }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

private:
    static int removeEntry (const char* entry, const struct stat*, int, struct FTW*)
    {
        return ::remove (entry);
    }

    std::string path;
};
} // namespace tonvik
