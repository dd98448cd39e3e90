/*
 * A listening socket and one thread stand in for an X server: the thread accepts, counts and
 * closes clients until the destructor stops it. It starts only once a display number has been
 * taken, so the descriptor it reads no longer changes. The environment class remembers a variable
 * before changing it.
 */
#include "FakeXServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace tonvik::hosting
{
namespace
{
int listenAbstract (int display)
{
    const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = "/tmp/.X11-unix/X" + std::to_string (display);
    std::memcpy (address.sun_path + 1, path.data(), path.size()); // sun_path[0] == 0: abstract
    // An abstract name is as long as the length says, with no terminator. Passing the whole
    // structure's size would add zero bytes to the name, and clients would not find it. Display
    // 700 has a path of 19 characters, plus the leading zero.
    const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + path.size());

    if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), length) != 0 || ::listen (fd, 8) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}
} // namespace

FakeXServer::FakeXServer (int first, bool exactly)
{
    // From 700 this tries 700 to 799 and stops at the first that binds; with `exactly` it tries
    // 700 alone.
    for (int display = first; display < (exactly ? first + 1 : first + 100) && listener < 0; ++display)
    {
        // A server with a socket file there would take the clients that miss this one.
        if (::access (("/tmp/.X11-unix/X" + std::to_string (display)).c_str(), F_OK) == 0)
            continue;
        listener = listenAbstract (display);
        number = display;
    }
    if (listener < 0)
        return;

    thread = std::thread ([this]
    {
        while (! stop.load())
        {
            // The timeout lets the loop look at `stop` about every 20 ms when no client comes.
            pollfd waiting { listener, POLLIN, 0 };
            if (::poll (&waiting, 1, 20) > 0)
            {
                const auto client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0)
                {
                    ++accepted;
                    ::close (client);
                }
            }
        }
    });
}

FakeXServer::~FakeXServer()
{
    // Stop, join, then close: closing first would leave the thread polling a descriptor number
    // that may already belong to something else.
    stop = true;
    if (thread.joinable())
        thread.join();
    if (listener >= 0)
        ::close (listener);
}

ScopedEnvironment::ScopedEnvironment (const char* n, const char* value) : name (n)
{
    if (const auto* current = std::getenv (n))
    {
        // Kept apart from the text, so that a variable set to an empty string is not unset
        // afterwards.
        hadValue = true;
        old = current;
    }
    if (value != nullptr)
        ::setenv (n, value, 1);
    else
        ::unsetenv (n);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (hadValue)
        ::setenv (name.c_str(), old.c_str(), 1);
    else
        ::unsetenv (name.c_str());
}
} // namespace tonvik::hosting
