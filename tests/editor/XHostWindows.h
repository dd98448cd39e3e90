#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tonvik::test
{
/** A host's side of an embedded editor, on an X connection of its own as a GTK host has:
    its windows, the focus messages it sends to the plug-in's window, and its destroying
    its own window when the user closes it. */
class XHostWindows
{
public:
    XHostWindows();
    ~XHostWindows();

    bool isAvailable() const noexcept;

    /** A mapped top-level window for the editor to be embedded in. */
    std::uintptr_t createParent (int width, int height);
    void destroy (std::uintptr_t window);
    bool isViewable (std::uintptr_t window);
    /** The colour (0xRRGGBB) that the X server holds at a point of a window: what the
        screen shows there, whatever the window's own client still has to send. */
    std::uint32_t pixelAt (std::uintptr_t window, int x, int y);
    /** Moves the keyboard focus, as the host does when its window is activated. */
    void focus (std::uintptr_t window);
    /** The XEMBED focus messages that an embedding host sends to the embedded window. */
    void sendXEmbedFocus (std::uintptr_t window, bool focusIn);
    /** The window manager's WM_TAKE_FOCUS offer. */
    void sendTakeFocus (std::uintptr_t window);

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

/** Another client moving the keyboard focus between short-lived windows of its own (as GTK's
    popups do) on a thread and connection of its own, so that a focus walk of the editor's
    meets windows that go away under it. */
class XFocusChurn
{
public:
    XFocusChurn();
    ~XFocusChurn();

    int windowsMade() const noexcept { return made.load(); }

private:
    std::atomic<bool> stop { false };
    std::atomic<int> made { 0 };
    std::thread thread;
};

/** Installs a process-wide Xlib error handler that records every error, on any connection,
    as a GTK host's handler is in force in its process; the previous handler comes back at
    destruction. */
class XErrorRecorder
{
public:
    XErrorRecorder();
    ~XErrorRecorder();

    /** Reads everything the framework's own connection has pending, errors included. */
    static void syncFrameworkConnection();

    struct Error
    {
        bool onFrameworkConnection = false;
        int errorCode = 0;
        int requestCode = 0;
        unsigned long resource = 0;
    };
    std::vector<Error> errors() const;
    static std::string describe (const std::vector<Error>&);
};
} // namespace tonvik::test
