/*
 * Reads a whole file through one descriptor, so the kind check, the size check and the reading all
 * concern the same open file even if the path is replaced meanwhile. The reported size only allows
 * an early rejection; the read loop applies the limit again to the bytes that really arrive.
 */
#include "irlibrary/BoundedFileRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tonvik::userir
{
namespace
{
// Closes the descriptor on every return path; copying is deleted because two owners would close it
// twice.
struct ScopedFd
{
    explicit ScopedFd (int fdIn) noexcept : fd (fdIn) {}
    ~ScopedFd() { if (fd >= 0) ::close (fd); }
    ScopedFd (const ScopedFd&) = delete;
    ScopedFd& operator= (const ScopedFd&) = delete;
    int fd;
};
} // namespace

FileReadStatus readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& out)
{
    out.reset();

    // O_NONBLOCK keeps open() from waiting for a writer on a FIFO.
    const ScopedFd handle (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (handle.fd < 0)
        return FileReadStatus::cannotOpen;

    struct stat info {};
    if (::fstat (handle.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return FileReadStatus::cannotOpen;
    if (info.st_size < 0 || (uint64_t) info.st_size > (uint64_t) maxBytes)
        return FileReadStatus::tooLarge;

    // The size may change under us: read up to one byte past the limit to notice.
    out.setSize (maxBytes + 1, false);
    auto* dest = static_cast<char*> (out.getData());
    size_t total = 0;

    while (total <= maxBytes)
    {
        // With maxBytes 10 and 4 bytes already read, this asks for 7 more; a total of 11 ends the
        // loop and means too large.
        const auto n = ::read (handle.fd, dest + total, maxBytes + 1 - total);
        if (n == 0)
            break;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            out.reset();
            return FileReadStatus::readError;
        }
        total += (size_t) n;
    }

    if (total > maxBytes)
    {
        out.reset();
        return FileReadStatus::tooLarge;
    }

    out.setSize (total, false);
    return FileReadStatus::ok;
}
} // namespace tonvik::userir
