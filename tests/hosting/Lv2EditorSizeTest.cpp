// Hosts that embed the LV2 editor's X window through suil's GTK 3 wrapper (jalv) read the sizes
// they may give it from the window's size hints, and size it with a plain X resize. The tests
// load GTK 3 as such a host has it, which is how the editor tells that host from a GTK 2 one.
#include <gtest/gtest.h> // before the X headers, whose macros it would not survive

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostingSupport.h"
#include "Lv2DirectHost.h"

#include <array>
#include <dlfcn.h>
#include <optional>

namespace
{
using namespace tonvik::hosting;

::Display* display() { return juce::XWindowSystem::getInstance()->getDisplay(); }

/** The editor's window: the only child of the host's window. */
::Window editorWindow (juce::Component& hostWindow)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xQueryTree (display(), (::Window) hostWindow.getWindowHandle(), &root, &parent, &children, &count);
    const auto window = count == 1 ? children[0] : 0;
    if (children != nullptr)
        x11->xFree (children);
    return window;
}

/** Flags, minimum width and height, maximum width and height from WM_NORMAL_HINTS. */
std::optional<std::array<long, 5>> sizeHints (::Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xGetWindowProperty (display(), window, XA_WM_NORMAL_HINTS, 0, 18, False, XA_WM_SIZE_HINTS,
                             &type, &format, &count, &after, &data);
    std::optional<std::array<long, 5>> result;
    if (data != nullptr && format == 32 && count >= 9)
    {
        const auto* values = reinterpret_cast<const long*> (data);
        result = std::array<long, 5> { values[0], values[5], values[6], values[7], values[8] };
    }
    if (data != nullptr)
        x11->xFree (data);
    return result;
}

juce::Point<long> smallestSize (::Window window)
{
    const auto hints = sizeHints (window);
    return hints.has_value() && ((*hints)[0] & PMinSize) != 0 ? juce::Point<long> ((*hints)[1], (*hints)[2]) : juce::Point<long>();
}

juce::Rectangle<int> windowSize (::Window window)
{
    XWindowAttributes attributes {};
    juce::X11Symbols::getInstance()->xGetWindowAttributes (display(), window, &attributes);
    return { attributes.width, attributes.height };
}
class Lv2EditorSize : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (dlopen ("libgtk-3.so.0", RTLD_NOW | RTLD_GLOBAL), nullptr) << "GTK 3 is not installed";
    }
};
} // namespace

TEST_F (Lv2EditorSize, TheWindowCarriesItsLimitsAndKeepsAHostGivenSize)
{
    const auto hostWindow = makeHostWindow (1200, 800);

    Lv2DirectHost host;
    ASSERT_TRUE (host.isValid());
    ASSERT_TRUE (host.openEditor (hostWindow->getWindowHandle()));

    host.idleEditorUntilWidth (992);
    host.idleEditorFor (1000); // the editor confirms the size it asked for
    ASSERT_EQ (juce::Rectangle<int> (host.editorWidth(), host.editorHeight()), juce::Rectangle<int> (992, 640));

    const auto window = editorWindow (*hostWindow);
    ASSERT_NE (window, 0u);
    const auto hints = sizeHints (window);
    ASSERT_TRUE (hints.has_value()) << "no size hints";
    EXPECT_EQ ((*hints)[0] & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ ((*hints)[1], 496);
    EXPECT_EQ ((*hints)[2], 320);
    EXPECT_EQ ((*hints)[3], 3968);
    EXPECT_EQ ((*hints)[4], 2560);

    for (const auto size : { juce::Rectangle<int> (744, 480), juce::Rectangle<int> (700, 450) })
    {
        SCOPED_TRACE (size.toString());
        juce::X11Symbols::getInstance()->xResizeWindow (display(), window, (unsigned int) size.getWidth(), (unsigned int) size.getHeight());
        juce::X11Symbols::getInstance()->xSync (display(), False);
        host.idleEditorFor (2500); // longer than the editor waits for a size it asked for
        EXPECT_EQ (windowSize (window), size) << "the editor keeps the host's size";
        const auto kept = sizeHints (window);
        ASSERT_TRUE (kept.has_value());
        EXPECT_EQ ((*kept)[1], 496) << "the limits stay after a resize";
    }
    host.closeEditor();
}

// A host that reads the smallest size from the hints (GTK through suil) grows its window to it,
// but never to a size that is only asked for.
TEST_F (Lv2EditorSize, AnAskedSizeIsTheSmallestUntilTheHostWindowHasGrownToIt)
{
    const auto hostWindow = makeHostWindow (600, 400);

    Lv2DirectHost host;
    ASSERT_TRUE (host.isValid());
    const auto opened = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (host.openEditor (hostWindow->getWindowHandle()));
    host.idleEditor();

    const auto window = editorWindow (*hostWindow);
    ASSERT_NE (window, 0u);
    // Given up after 1.5 s of a host that never grows; a machine too busy to look sooner proves nothing.
    if (juce::Time::getMillisecondCounter() - opened < 1000)
        EXPECT_EQ (smallestSize (window), juce::Point<long> (992, 640)) << "the size asked for is held";

    hostWindow->setSize (1100, 700);
    juce::X11Symbols::getInstance()->xSync (display(), False);
    const auto deadline = juce::Time::getMillisecondCounter() + 20000; // far above a busy machine's need
    while (smallestSize (window) != juce::Point<long> (496, 320) && juce::Time::getMillisecondCounter() < deadline)
        host.idleEditorFor (10);
    EXPECT_EQ (smallestSize (window), juce::Point<long> (496, 320)) << "the limits are given back";
    EXPECT_EQ (juce::Rectangle<int> (host.editorWidth(), host.editorHeight()), juce::Rectangle<int> (992, 640))
        << "and the host is asked again, so that it reads them";
    host.closeEditor();
}
