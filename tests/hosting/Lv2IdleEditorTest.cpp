// An open editor that nobody touches, in a host that keeps calling its idle function, makes no
// X request while nothing on screen changes: it neither polls the pointer nor keeps asking
// whether its window is minimised. Its X connection goes through a proxy that counts requests.
#include <gtest/gtest.h> // before the X headers, whose macros it would not survive

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "FakeXServer.h"
#include "HostingSupport.h"
#include "Lv2DirectHost.h"
#include "XRequestCounter.h"

#include <X11/Xproto.h>

namespace
{
using namespace tonvik::hosting;

void movePointerTo (int x, int y)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xWarpPointer (display, None, x11->xRootWindow (display, x11->xDefaultScreen (display)), 0, 0, 0, 0, x, y);
    x11->xSync (display, False);
}
} // namespace

TEST (Lv2IdleEditor, AnEditorNobodyTouchesMakesNoXRequest)
{
    const auto hostWindow = makeHostWindow (1200, 800);
    hostWindow->setTopLeftPosition (0, 0);
    movePointerTo (1270, 1015);

    XRequestCounter counter;
    ASSERT_TRUE (counter.isListening());
    Lv2DirectHost host;
    ASSERT_TRUE (host.isValid());
    {
        // The plug-in's own connection is opened by its first editor, to the display named then.
        const ScopedEnvironment display ("DISPLAY", counter.displayName().c_str());
        ASSERT_TRUE (host.openEditor (hostWindow->getWindowHandle()));
        ASSERT_TRUE (host.idleEditorUntilWidth (992));
    }
    ASSERT_GT (counter.total(), 0) << "the editor's connection does not go through the counter";

    // The pointer outside the window, then resting on a control of the editor without a tooltip:
    // once the fades are over and the window's back buffer is released (3 s after its last
    // paint), nothing on screen changes.
    for (const auto& [x, y] : { std::pair { 1270, 1015 }, std::pair { 500, 600 } })
    {
        SCOPED_TRACE ("pointer at " + std::to_string (x) + ", " + std::to_string (y));
        movePointerTo (x, y);
        host.idleEditorFor (4000);
        // Two spells: a late fade and the release of the buffer after it may fall into the first
        // on a loaded machine, but nothing that repeats may be in either.
        for (const auto spell : { 1, 2 })
        {
            counter.reset();
            host.idleEditorFor (2000);
            EXPECT_EQ (counter.count (X_QueryPointer), 0) << "spell " << spell;
            EXPECT_EQ (counter.count (X_GetProperty), 0) << "spell " << spell;
        }
        EXPECT_EQ (counter.total(), 0) << counter.summary();
    }
    host.closeEditor();
}
