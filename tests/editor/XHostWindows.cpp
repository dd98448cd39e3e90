// Compiled on its own: it needs the framework's X11 declarations and Xlib's macros.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "XHostWindows.h"

#include <chrono>
#include <mutex>
#include <sstream>

namespace tonvik::test
{
namespace
{
::Window windowOf (std::uintptr_t w) { return (::Window) w; }

// Sends a message of 32-bit items; the two longs not set here stay zero from the initialiser.
void sendClientMessage (::Display* display, std::uintptr_t window, const char* type, long l0, long l1, long l2)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = windowOf (window);
    event.xclient.message_type = XInternAtom (display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected. That is how a message sent here reaches the framework's connection.
    XSendEvent (display, windowOf (window), False, NoEventMask, &event);
    XSync (display, False);
}
} // namespace

// Keeps Xlib's types out of the class declaration.
struct XHostWindows::Connection
{
    ::Display* display = nullptr;
};

XHostWindows::XHostWindows() : connection (std::make_unique<Connection>())
{
    // A connection separate from the framework's, to the display named in the environment. On
    // failure it stays null; callers check isAvailable() before using the other methods, which do
    // not test it.
    connection->display = XOpenDisplay (nullptr);
}

XHostWindows::~XHostWindows()
{
    // Closing the connection also destroys the windows it created that are still there.
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool XHostWindows::isAvailable() const noexcept { return connection->display != nullptr; }

std::uintptr_t XHostWindows::createParent (int width, int height)
{
    auto* d = connection->display;
    const auto window = XCreateSimpleWindow (d, DefaultRootWindow (d), 40, 40, (unsigned) width, (unsigned) height, 0, 0, 0);
    XSelectInput (d, window, SubstructureNotifyMask);
    XMapWindow (d, window);
    // The window must exist on the server before its id is handed to another connection, whose
    // requests could otherwise overtake this one and fail with a bad window.
    XSync (d, False);
    return (std::uintptr_t) window;
}

void XHostWindows::destroy (std::uintptr_t window)
{
    // Takes all child windows along, including an editor's window that another connection created
    // inside this one.
    XDestroyWindow (connection->display, windowOf (window));
    XSync (connection->display, False);
}

bool XHostWindows::isViewable (std::uintptr_t window)
{
    // Viewable means that the window and all its ancestors are mapped. A window that no longer
    // exists gives false.
    XWindowAttributes attributes {};
    return XGetWindowAttributes (connection->display, windowOf (window), &attributes) != 0
        && attributes.map_state == IsViewable;
}

std::uint32_t XHostWindows::pixelAt (std::uintptr_t window, int x, int y)
{
    // The window must be viewable and the point inside it. A failed read gives 0, the same as
    // black, so wait for a colour other than black.
    auto* image = XGetImage (connection->display, windowOf (window), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    // Drops the bits above the 24 of colour: 0xffc02040 is compared as 0xc02040.
    const auto pixel = (std::uint32_t) XGetPixel (image, 0, 0) & 0xffffffu;
    XDestroyImage (image);
    return pixel;
}

void XHostWindows::focus (std::uintptr_t window)
{
    // The server refuses the focus to a window that is not viewable. If the window goes away
    // later, the focus moves to its nearest viewable ancestor.
    XSetInputFocus (connection->display, windowOf (window), RevertToParent, CurrentTime);
    XSync (connection->display, False);
}

void XHostWindows::sendXEmbedFocus (std::uintptr_t window, bool focusIn)
{
    constexpr long xembedFocusIn = 4, xembedFocusOut = 5, xembedFocusCurrent = 0;
    // XEmbed expects the time first, then the message code, then a detail. The detail matters only
    // for focus in, where 0 leaves the focus on the widget that had it.
    sendClientMessage (connection->display, window, "_XEMBED", CurrentTime,
                       focusIn ? xembedFocusIn : xembedFocusOut, xembedFocusCurrent);
}

void XHostWindows::sendTakeFocus (std::uintptr_t window)
{
    // The protocol's atom comes first and the time second, as WM_PROTOCOLS messages require.
    sendClientMessage (connection->display, window, "WM_PROTOCOLS",
                       (long) XInternAtom (connection->display, "WM_TAKE_FOCUS", False), CurrentTime, 0);
}

XFocusChurn::XFocusChurn()
{
    thread = std::thread ([this]
    {
        // A client of its own with its own thread, so its windows come and go between the requests
        // of the others. Without a connection the thread ends and the count stays 0.
        auto* d = XOpenDisplay (nullptr);
        if (d == nullptr)
            return;

        XSetWindowAttributes attributes {};
        // Keeps a window manager from holding back the mapping, so the popup is viewable by the
        // time the focus is set.
        attributes.override_redirect = True;
        while (! stop.load())
        {
            // A popup and a child inside it: the focus rests on the child, two levels to walk.
            const auto popup = XCreateWindow (d, DefaultRootWindow (d), 0, 0, 8, 8, 0, CopyFromParent, InputOutput,
                                              CopyFromParent, CWOverrideRedirect, &attributes);
            const auto child = XCreateSimpleWindow (d, popup, 0, 0, 4, 4, 0, 0, 0);
            // The child is mapped before its parent, so both become viewable at once when the
            // popup is mapped.
            XMapWindow (d, child);
            XMapWindow (d, popup);
            XSetInputFocus (d, child, RevertToPointerRoot, CurrentTime);
            XSync (d, False);
            // Leaves the focus on the child long enough for another client to find it there, then
            // destroys both windows while that client may still be asking about them.
            std::this_thread::sleep_for (std::chrono::microseconds (500));
            XDestroyWindow (d, popup);
            XSync (d, False);
            ++made;
        }
        XCloseDisplay (d);
    });
}

XFocusChurn::~XFocusChurn()
{
    // Set before joining: the loop tests it once a round, and join() would otherwise wait for
    // ever.
    stop = true;
    thread.join();
}

namespace
{
// Xlib's error handler is a plain function, one for the whole process, so the record cannot live
// in the recorder object. Use one recorder at a time: a second would clear the first one's errors.
// The lock is needed because errors surface on whichever thread is using its connection.
std::mutex recordLock;
std::vector<XErrorRecorder::Error> recorded;
XErrorHandler previousHandler = nullptr;

::Display* frameworkDisplay()
{
    // Asks without creating, so that recording an error never opens the framework's connection.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// Returning lets the program go on, where Xlib's default handler would end it. Xlib ignores the
// value, and a handler must not send requests itself.
int recordError (::Display* display, XErrorEvent* event)
{
    const std::lock_guard<std::mutex> lock (recordLock);
    recorded.push_back ({ display == frameworkDisplay(), (int) event->error_code, (int) event->request_code, event->resourceid });
    return 0;
}
} // namespace

XErrorRecorder::XErrorRecorder()
{
    const std::lock_guard<std::mutex> lock (recordLock);
    recorded.clear();
    previousHandler = XSetErrorHandler (recordError);
}

XErrorRecorder::~XErrorRecorder()
{
    // Puts back the handler that was in force before, so errors after this are no longer recorded.
    XSetErrorHandler (previousHandler);
}

void XErrorRecorder::syncFrameworkConnection()
{
    if (auto* display = frameworkDisplay())
    {
        // Other threads may use the framework's connection, so it is locked for the round trip.
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        // Errors arrive some time after the request that caused them. This waits until the server
        // has handled everything sent so far, so call it before reading errors().
        XSync (display, False);
    }
}

std::vector<XErrorRecorder::Error> XErrorRecorder::errors() const
{
    // Returns a copy made under the lock, since the handler may still be adding entries.
    const std::lock_guard<std::mutex> lock (recordLock);
    return recorded;
}

std::string XErrorRecorder::describe (const std::vector<Error>& errors)
{
    // One line per error. Only the resource id is in hex; the stream is set back to decimal after
    // it, or the next error's codes would come out in hex too.
    std::ostringstream out;
    for (const auto& e : errors)
        out << (e.onFrameworkConnection ? "framework" : "other") << " connection: error " << e.errorCode
            << " request " << e.requestCode << " resource 0x" << std::hex << e.resource << std::dec << "\n";
    return out.str();
}
} // namespace tonvik::test
