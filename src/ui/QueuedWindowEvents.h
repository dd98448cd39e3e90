#pragma once

namespace zelmora::ui
{
/** After a round trip to the X server (asking whether a window is minimised, where the mouse
    is, ...) Xlib may have read input events into its own queue. The framework's event loop
    waits on the connection's socket only, so those events would wait for the next one to
    arrive: this posts a message that hands them on. Message thread; does nothing elsewhere. */
void dispatchQueuedWindowEvents();

/** Events waiting in Xlib's queue; 0 without a display. */
int countQueuedWindowEvents();
} // namespace zelmora::ui
