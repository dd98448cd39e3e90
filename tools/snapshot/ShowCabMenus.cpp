// Show items of the cab menus.
#include "ShowItems.h"

#include "cabpanel/CabSelector.h"
#include "editor/TonvikAudioProcessorEditor.h"

namespace
{
using tonvik::snapshot::ShowContext;
using tonvik::snapshot::ShowItem;

// Searches depth first, starting with the parent itself, and returns the first selector with that
// cab number, or null when the tree has none.
vik::CabSelector* findSelector (juce::Component& parent, int cab)
{
    if (auto* selector = dynamic_cast<vik::CabSelector*> (&parent); selector != nullptr && selector->cabNumber == cab)
        return selector;
    for (auto* child : parent.getChildren())
        if (auto* found = findSelector (*child, cab))
            return found;
    return nullptr;
}

// Opens the menu through the editor, with the selector found in the live component tree. The cast
// gives null when the context holds another kind of editor, and the item then reports an error
// instead of opening something.
juce::String showCabMenu (ShowContext& context, int cab)
{
    auto* editor = dynamic_cast<TonvikAudioProcessorEditor*> (&context.editor);
    if (editor == nullptr)
        return "the main editor is not open";
    auto* selector = findSelector (*editor, cab);
    if (selector == nullptr)
        return "no selector for cab " + juce::String (cab);
    editor->showCabMenuFor (*selector);
    return {};
}

// Constructing these objects registers them, so both names are known before main() starts.
const ShowItem cabMenu1 { "cab-menu-1", "the menu of cab 1's selector", [] (ShowContext& context) { return showCabMenu (context, 1); } };
const ShowItem cabMenu2 { "cab-menu-2", "the menu of cab 2's selector", [] (ShowContext& context) { return showCabMenu (context, 2); } };
} // namespace
