#pragma once

#include <cstdint>
#include <memory>

namespace tonvik::test
{
/** Real input through the X server's test extension, on a connection of its own: the events
    reach the windows as a user's would. Screen coordinates. */
class XTestInput
{
public:
    XTestInput();
    ~XTestInput();

    bool isAvailable() const noexcept;
    void moveTo (int x, int y);
    void click (int x, int y);
    /** Presses and releases the key of a Latin-1 character or an X keysym. */
    void tapKey (unsigned long keysym);
    /** Gives a window the input focus as a window manager does when it activates it. */
    void activate (std::uintptr_t window);
    std::uintptr_t focusedWindow();
    /** Returns once the server has handled every request so far: the events of earlier input
        are on their way to the windows' clients, ahead of anything those ask afterwards. */
    void sync();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
} // namespace tonvik::test
