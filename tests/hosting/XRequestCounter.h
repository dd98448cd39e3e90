#pragma once

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tonvik::hosting
{
/** An X display (":N", the abstract socket Xlib tries first) that passes every connection
    on to the display that DISPLAY names when it is made, and counts the requests the
    clients send by their major opcode. For servers without access control (the tests' own). */
class XRequestCounter
{
public:
    XRequestCounter();
    ~XRequestCounter();

    bool isListening() const noexcept { return listener >= 0; }
    std::string displayName() const { return ":" + std::to_string (number); }

    /** Requests of `opcode` (X_QueryPointer, X_GetProperty...) since the last reset. */
    int count (int opcode) const noexcept { return counts[(size_t) (opcode & 0xff)].load(); }
    int total() const noexcept;
    /** "name: count" for every opcode counted, for messages. */
    std::string summary() const;
    void reset() noexcept;

private:
    struct Connection;
    void run();

    int listener = -1;
    int number = -1;
    std::string upstreamPath;
    std::array<std::atomic<int>, 256> counts {};
    std::atomic<bool> stop { false };
    std::thread thread;
};
} // namespace tonvik::hosting
