/*
 * Relays X11 connections between clients and the display in DISPLAY, counting the clients'
 * requests on the way. The constructor claims an unused display number and, once it listens there,
 * starts the thread that runs run(). That thread accepts clients, copies bytes in both directions
 * and hands the client's bytes to Connection::parse, which finds the request boundaries and raises
 * the count for each major opcode. The counts and the stop flag are atomic because callers use
 * them while the thread runs.
 */
#include "XRequestCounter.h"

#include <X11/Xproto.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tonvik::hosting
{
namespace
{
sockaddr_un abstractAddress (const std::string& path, socklen_t& length)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path + 1, path.data(), path.size()); // sun_path[0] == 0: abstract
    // An abstract name is every byte the length covers, so the length ends with the path:
    // "/tmp/.X11-unix/X600" has 19 characters and gives 2 + 1 + 19 = 22 on Linux. Passing the size
    // of the whole struct would name a different socket.
    length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + path.size());
    return address;
}

int connectTo (const std::string& path)
{
    const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    auto address = abstractAddress (path, length);
    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), length) == 0)
        return fd;
    // The socket file, when the server has no abstract socket.
    address = {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, path.c_str(), sizeof (address.sun_path) - 1);
    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
        return fd;
    ::close (fd);
    return -1;
}

// Rounds up to the 4-byte units of the X protocol: 18 becomes 20, 16 stays 16.
int padded (int n) { return (n + 3) & ~3; }
} // namespace

/** One client's connection and its server's, and the client's byte stream parsed into requests. */
struct XRequestCounter::Connection
{
    // Owned here, with -1 for none, so a half-made connection closes just the end it has.
    int client = -1, server = -1;
    std::vector<uint8_t> pending; // client bytes not yet parsed
    bool setupDone = false, bigEndian = false;

    ~Connection()
    {
        for (auto fd : { client, server })
            if (fd >= 0)
                ::close (fd);
    }

    uint32_t read16 (size_t at) const { return bigEndian ? (pending[at] << 8u) | pending[at + 1] : pending[at] | (pending[at + 1] << 8u); }
    uint32_t read32 (size_t at) const
    {
        return bigEndian ? (read16 (at) << 16u) | read16 (at + 2) : read16 (at) | (read16 (at + 2) << 16u);
    }

    // Consumes whole units only, first the connection setup and then requests; an incomplete tail
    // stays in pending until more bytes arrive.
    void parse (std::array<std::atomic<int>, 256>& counts)
    {
        size_t at = 0;
        for (;;)
        {
            const auto left = pending.size() - at;
            if (! setupDone)
            {
                if (left < 12)
                    break;
                bigEndian = pending[at] == 'B';
                // The setup is 12 fixed bytes, then the authorization name and data, each padded:
                // lengths 18 and 16 give 12 + 20 + 16 = 48.
                const auto size = (size_t) (12 + padded ((int) read16 (at + 6)) + padded ((int) read16 (at + 8)));
                if (left < size)
                    break;
                setupDone = true;
                at += size;
                continue;
            }
            if (left < 4)
                break;
            // The length counts 4-byte units and includes the header, so 3 means 12 bytes.
            size_t size = 4u * read16 (at + 2);
            if (size == 0) // BIG-REQUESTS: the length follows in 32 bits
            {
                if (left < 8)
                    break;
                // Widened before multiplying, as a length of 0x40000000 would wrap to 0 in 32
                // bits.
                size = 4u * (size_t) read32 (at + 4);
            }
            // A size below 4 would not move past the header, and zero would loop forever.
            if (size < 4 || left < size)
                break;
            ++counts[pending[at]];
            at += size;
        }
        pending.erase (pending.begin(), pending.begin() + (std::ptrdiff_t) at);
    }
};

XRequestCounter::XRequestCounter()
{
    const auto* upstream = std::getenv ("DISPLAY");
    if (upstream == nullptr || upstream[0] != ':')
        return;
    // atoi stops at the screen suffix, so ":1.0" gives X1.
    upstreamPath = "/tmp/.X11-unix/X" + std::to_string (std::atoi (upstream + 1));

    for (int display = 600; display < 700 && listener < 0; ++display)
    {
        // Binding an abstract name does not collide with a socket file, so a server that has only
        // the file must be looked for separately.
        if (::access (("/tmp/.X11-unix/X" + std::to_string (display)).c_str(), F_OK) == 0)
            continue;
        const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        const auto address = abstractAddress ("/tmp/.X11-unix/X" + std::to_string (display), length);
        if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), length) == 0 && ::listen (fd, 8) == 0)
        {
            listener = fd;
            number = display;
        }
        else
            ::close (fd);
    }
    // Started last: run() reads listener and upstreamPath without a lock.
    if (listener >= 0)
        thread = std::thread ([this] { run(); });
}

XRequestCounter::~XRequestCounter()
{
    // The thread must end before the listener it polls is closed.
    stop = true;
    if (thread.joinable())
        thread.join();
    if (listener >= 0)
        ::close (listener);
}

int XRequestCounter::total() const noexcept
{
    // Each counter is loaded by itself, so the sum is no snapshot while clients are sending.
    int sum = 0;
    for (const auto& c : counts)
        sum += c.load();
    return sum;
}

// Lists the nonzero counts in opcode order, such as "opcode 38: 2, opcode 43: 1".
std::string XRequestCounter::summary() const
{
    std::string text;
    for (size_t opcode = 0; opcode < counts.size(); ++opcode)
        if (const auto n = counts[opcode].load(); n > 0)
            text += (text.empty() ? "" : ", ") + std::string ("opcode ") + std::to_string (opcode) + ": " + std::to_string (n);
    return text.empty() ? "none" : text;
}

// Clears the counts alone; a request partly received now is counted after the reset, when its last
// byte comes.
void XRequestCounter::reset() noexcept
{
    for (auto& c : counts)
        c = 0;
}

void XRequestCounter::run()
{
    std::vector<std::unique_ptr<Connection>> connections;
    uint8_t buffer[65536];

    while (! stop.load())
    {
        std::vector<pollfd> watched { { listener, POLLIN, 0 } };
        for (auto& c : connections)
        {
            watched.push_back ({ c->client, POLLIN, 0 });
            watched.push_back ({ c->server, POLLIN, 0 });
        }
        // The 20 ms timeout lets an idle loop notice stop.
        if (::poll (watched.data(), (nfds_t) watched.size(), 20) <= 0)
            continue;

        if ((watched[0].revents & POLLIN) != 0)
        {
            auto c = std::make_unique<Connection>();
            c->client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
            c->server = connectTo (upstreamPath);
            if (c->client >= 0 && c->server >= 0)
                connections.push_back (std::move (c));
        }

        for (size_t i = 0; i < connections.size(); ++i)
        {
            auto& c = *connections[i];
            bool closed = false;
            for (const auto fromClient : { true, false })
            {
                const auto& w = watched[1 + 2 * i + (fromClient ? 0 : 1)];
                if ((w.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;
                const auto n = ::read (w.fd, buffer, sizeof (buffer));
                if (n <= 0)
                {
                    closed = true;
                    break;
                }
                const auto to = fromClient ? c.server : c.client;
                // A stream socket may accept only part of the buffer, so the rest is sent again
                // from where it stopped.
                for (ssize_t sent = 0; sent < n;)
                {
                    const auto m = ::write (to, buffer + sent, (size_t) (n - sent));
                    if (m <= 0)
                    {
                        closed = true;
                        break;
                    }
                    sent += m;
                }
                // Replies pass through this same thread, so a client that has the reply to a
                // request finds that request already counted.
                if (fromClient)
                {
                    c.pending.insert (c.pending.end(), buffer, buffer + n);
                    c.parse (counts);
                }
            }
            if (closed)
                connections[i].reset();
        }
        connections.erase (std::remove (connections.begin(), connections.end(), nullptr), connections.end());
    }
}
} // namespace tonvik::hosting
