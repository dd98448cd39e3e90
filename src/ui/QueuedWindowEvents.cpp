// Compiled on its own (see CMakeLists.txt): it needs the framework's X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include "ui/QueuedWindowEvents.h"

namespace zelmora::ui
{
int countQueuedWindowEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return 0;
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
   #else
    return 0;
   #endif
}

void dispatchQueuedWindowEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    if (! juce::MessageManager::existsAndIsCurrentThread() || countQueuedWindowEvents() == 0)
        return;

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto fd = juce::X11Symbols::getInstance()->xConnectionNumber (display);
    // Handed on from a message of its own, not from inside the caller's tick.
    juce::MessageManager::callAsync ([fd] { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd); });
   #endif
}
} // namespace zelmora::ui
