#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace tonvik::hosting
{
/** Listens where an X client looks for display ":N" (the abstract socket Xlib tries first)
    and counts the connections, closing each at once: a client that tries gets no display. */
class FakeXServer
{
public:
    /** The first free display number from `first` on; `first` only when `exactly`. */
    explicit FakeXServer (int first, bool exactly = false);
    ~FakeXServer();

    bool isListening() const noexcept { return listener >= 0; }
    std::string displayName() const { return ":" + std::to_string (number); }
    int connections() const noexcept { return accepted.load(); }

private:
    int listener = -1;
    int number = -1;
    std::atomic<bool> stop { false };
    std::atomic<int> accepted { 0 };
    std::thread thread;
};

/** Sets or unsets an environment variable for a scope and puts the old value back after. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* name, const char* valueOrNull);
    ~ScopedEnvironment();

private:
    std::string name, old;
    bool hadValue = false;
};
} // namespace tonvik::hosting
