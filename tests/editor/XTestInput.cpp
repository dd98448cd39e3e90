// Compiled on its own: the X headers' macros must not reach the framework's names.
#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tonvik::test
{
struct XTestInput::Connection
{
    Display* display = nullptr;
};

XTestInput::XTestInput() : connection (std::make_unique<Connection>())
{
    connection->display = XOpenDisplay (nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // A display without the test extension is closed and its pointer reset to null, so
    // isAvailable() answers for both failures and the destructor does not close it a second time.
    if (connection->display != nullptr && ! XTestQueryExtension (connection->display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (connection->display);
        connection->display = nullptr;
    }
}

XTestInput::~XTestInput()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool XTestInput::isAvailable() const noexcept { return connection->display != nullptr; }

void XTestInput::moveTo (int x, int y)
{
    // The display goes to Xlib unchecked here and in the methods below, so isAvailable() must have
    // returned true first. Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent (connection->display, -1, x, y, CurrentTime);
    XFlush (connection->display);
}

void XTestInput::click (int x, int y)
{
    moveTo (x, y);
    XTestFakeButtonEvent (connection->display, 1, True, CurrentTime);
    XTestFakeButtonEvent (connection->display, 1, False, CurrentTime);
    XFlush (connection->display);
}

void XTestInput::tapKey (unsigned long keysym)
{
    // No modifier is pressed, so on a usual layout the keysyms of 'a' and 'A' tap the same key. A
    // keysym that no key carries gives code 0.
    const auto code = XKeysymToKeycode (connection->display, (KeySym) keysym);
    XTestFakeKeyEvent (connection->display, code, True, CurrentTime);
    XTestFakeKeyEvent (connection->display, code, False, CurrentTime);
    XFlush (connection->display);
}

void XTestInput::activate (std::uintptr_t window)
{
    XSetInputFocus (connection->display, (Window) window, RevertToParent, CurrentTime);
    // Waits until the server has handled the focus request; a flush would only send it.
    XSync (connection->display, False);
}

void XTestInput::sync()
{
    XSync (connection->display, False);
}

std::uintptr_t XTestInput::focusedWindow()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (connection->display, &focus, &revert);
    return (std::uintptr_t) focus;
}
} // namespace tonvik::test
