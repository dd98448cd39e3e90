/*
 * Builds a four-row menu with one action for each row and checks its layout and its clicks. A left
 * click on an enabled row runs the row's action, if it has one, and then onDismiss, unless the
 * action has deleted the menu. The tests call the mouse handlers directly, so no window or event
 * loop is needed.
 */
#include "ui/StateMenu.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using tonvik::test::mouseEventOn;

// Needs four actions, one for each row, as they are indexed without a check; an empty function is
// allowed.
std::unique_ptr<ZlmDialog::ZlmStateMenu> makeMenu (std::vector<std::function<void()>> actions)
{
    auto menu = std::make_unique<ZlmDialog::ZlmStateMenu> ("Copy A to B", "Copy state", "Paste state", "Reset to default");
    for (int i = 0; i < 4; ++i)
        menu->setupButton (menu->buttons[(size_t) i], actions[(size_t) i], i == 0, i == 0, i == 3, i == 3);
    menu->setSize (160, 128);
    menu->setVisible (true);
    return menu;
}

void click (BarButton& b, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    const auto e = mouseEventOn (b, mods);
    b.mouseDown (e);
    b.mouseUp (e);
}

TEST (StateMenu, RowsStackInThirtyTwoPixelSteps)
{
    struct Case { int height; std::array<int, 4> rows; };
    // Each row takes 32 pixels or what is left: a height of 100 gives 96 to three rows and 4 to
    // the last, 40 gives 32, 8 and then nothing. At 200 the lower 72 pixels stay unused.
    const Case cases[] = {
        { 128, { 32, 32, 32, 32 } },
        { 100, { 32, 32, 32, 4 } },
        { 40, { 32, 8, 0, 0 } },
        { 200, { 32, 32, 32, 32 } },
    };
    auto menu = makeMenu ({ {}, {}, {}, {} });
    for (const auto& c : cases)
    {
        menu->setSize (160, c.height);
        int y = 0;
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (menu->buttons[i].getBounds(), juce::Rectangle<int> (0, y, 160, c.rows[i])) << c.height << " row " << i;
            y += c.rows[i];
        }
    }
    EXPECT_EQ (menu->buttons[0].getButtonText(), "Copy A to B");
    EXPECT_EQ (menu->buttons[3].getButtonText(), "Reset to default");
    EXPECT_TRUE ((bool) menu->buttons[2].getProperties()["zlmStateMenuButton"]);
}

TEST (StateMenu, ARowRunsItsActionThenCloses)
{
    std::vector<std::string> log;
    auto menu = makeMenu ({ [&] { log.push_back ("copy"); }, {}, [&] { log.push_back ("paste"); }, {} });
    menu->onDismiss = [&] { log.push_back ("dismiss"); };

    click (menu->buttons[0]);
    EXPECT_EQ (log, (std::vector<std::string> { "copy", "dismiss" }));

    log.clear();
    click (menu->buttons[1]); // empty action still closes
    EXPECT_EQ (log, (std::vector<std::string> { "dismiss" }));

    log.clear();
    menu->buttons[2].setEnabled (false);
    click (menu->buttons[2]);
    click (menu->buttons[0], juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (log.empty()); // a disabled row and a right-click do nothing
}

TEST (StateMenu, AnActionThatDeletesTheMenuPreventsTheDismiss)
{
    int dismissals = 0;
    std::unique_ptr<ZlmDialog::ZlmStateMenu> menu;
    // Assigned after its declaration because the action captures this variable and resets it
    // during the click.
    menu = makeMenu ({ [&] { menu.reset(); }, {}, {}, {} });
    menu->onDismiss = [&] { ++dismissals; };
    // This reference dangles once mouseUp returns, so the checks below use only the pointer and
    // the counter.
    auto& first = menu->buttons[0];
    const auto e = mouseEventOn (first, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    first.mouseDown (e);
    first.mouseUp (e); // deletes the menu, and the button with it, inside the click
    EXPECT_EQ (menu, nullptr);
    EXPECT_EQ (dismissals, 0);
}
} // namespace
