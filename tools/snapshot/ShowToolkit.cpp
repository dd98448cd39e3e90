// Show items of the toolkit's menus: the scale menu, the list callout and the A/B state menu.
#include "ShowItems.h"

#include "ui/ListCallout.h"
#include "ui/LookAndFeels.h"
#include "ui/RescaleSurface.h"
#include "ui/ScaleMenu.h"
#include "ui/StateMenu.h"

namespace
{
using tonvik::snapshot::ShowContext;
using tonvik::snapshot::ShowItem;

// Shared by the callouts of this file. It is static because a component keeps only a pointer to
// its look, and the boxes stay open after the show function has returned.
TransparentCalloutLaf_Global& calloutLook()
{
    static TransparentCalloutLaf_Global look;
    return look;
}

// The box takes over the content and deletes itself when dismissed, so the reference must not be
// kept beyond this function. The anchor is in the parent's coordinates.
void launchCallout (std::unique_ptr<juce::Component> content, juce::Rectangle<int> anchor, juce::Component& parent)
{
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), anchor, &parent);
    box.setLookAndFeel (&calloutLook());
    // With size 0 the box has no arrow pointing at the anchor.
    box.setArrowSize (0.0f);
}

const ShowItem scaleMenu { "scale-menu", "the wrapper's scale menu, opened from its resize button", [] (ShowContext& context) {
    auto* wrapper = dynamic_cast<zlmRescale::Editor*> (&context.window);
    if (wrapper == nullptr)
        return juce::String ("the window is not the scaling wrapper");
    auto& surface = wrapper->getSurface();
    // The menu opens once the host has shown the window at its scale.
    for (int waited = 0; waited < 3000 && surface.getPendingPercent() != 0; waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Reached with the scale still pending after 150 turns of 20 ms, about 3 seconds; the item
    // then fails instead of hanging.
    if (surface.getPendingPercent() != 0)
        return juce::String ("the scale was never confirmed");
    // Calls the button's handler directly, without a mouse event. The handler has to be set,
    // because calling an empty std::function throws.
    surface.getResizeButton().onClick();
    // The box is looked for right after the click, with no message loop in between, so the handler
    // has to open it before it returns.
    return surface.getMenuBox() != nullptr ? juce::String() : juce::String ("the menu did not open");
} };

const ShowItem listCallout { "list-callout",
                             "the preset list: folders, a ticked item, actions (with --set-factory-failed: the warning banner)",
                             [] (ShowContext& context) {
    using Row = ZlmDialog::PresetCalloutContent::Row;
    // Static because the content is given its address and outlives this function. The key has to
    // match the label of the "Bass" folder row.
    static std::map<juce::String, bool> folders { { "Bass", false } };
    // The fourth value ticks a row, here only "Bedroom Hero". The fifth is false only for "Old
    // Demo", the entry whose IR is missing.
    std::vector<Row> rows {
        { Row::folder, {}, "Factory", false, true },
        { Row::item, "Factory/Default", "Default", false, true },
        { Row::item, "Factory/Bedroom Hero", "Bedroom Hero", true, true },
        { Row::item, "Factory/Glass Clean", "Glass Clean", false, true },
        { Row::item, "Factory/Old Demo", "Old Demo (missing IR)", false, false },
        { Row::folder, {}, "Bass", false, true },
        { Row::item, "Factory/Bass DI", "Bass DI", false, true },
        { Row::separator, {}, {}, false, true },
        { Row::folder, {}, "User", false, true },
        { Row::item, "User/Late Night", "Late Night", false, true },
        { Row::item, "User/Studio B Room Mic With A Very Long Name", "Studio B Room Mic With A Very Long Name", false, true },
        { Row::separator, {}, {}, false, true },
        { Row::saveAction, {}, {}, false, true },
        { Row::deleteAction, {}, {}, false, true },
    };
    auto content = std::make_unique<ZlmDialog::PresetCalloutContent> (std::move (rows), nullptr, nullptr, nullptr, false,
                                                                       &folders, nullptr);
    content->preferredWidth = 300;
    // Sets the width alone and keeps the height the content already has, so adding rows needs no
    // new number here.
    content->setSize (300, content->getHeight());
    // The anchor is a strip 1 high and as wide as the content. Its centre is at 346 + 150 = 496,
    // half of the 992 the window is wide at 100 %.
    launchCallout (std::move (content), { 346, 44, 300, 1 }, context.editor);
    return juce::String();
} };

const ShowItem stateMenu { "state-menu", "the A/B state menu of slot B, with nothing to paste", [] (ShowContext& context) {
    auto menu = std::make_unique<ZlmDialog::ZlmStateMenu> ("Copy B to A", "Copy state", "Paste state", "Reset to default");
    // The first two flags are true only for the first button and the last two only for the fourth;
    // the buttons between get neither.
    for (int i = 0; i < 4; ++i)
        menu->setupButton (menu->buttons[(size_t) i], {}, i == 0, i == 0, i == 3, i == 3);
    // Entry 2 is "Paste state", counting from 0; disabling it shows the menu as it is with nothing
    // copied.
    menu->buttons[2].setEnabled (false);
    menu->setSize (160, 128);
    launchCallout (std::move (menu), { 700, 44, 160, 1 }, context.editor);
    return juce::String();
} };
} // namespace
