/*
 * Maps key presses to command ids and delivers them to the editor. ShortcutKeyListener filters a
 * key through its guards, looks up the command and calls handleCommandMessage directly.
 * WindowShortcutBridge follows the editor from window to window and passes keys from there to the
 * same listener, so both routes obey the same guards.
 */
#include "editor/EditorShortcuts.h"

namespace tonvik::editor
{
int shortcutCommandFor (const juce::KeyPress& key)
{
    // Clearing bit 0x20 folds the case: 'i' is 0x69 and becomes 0x49, 'I'.
    switch (key.getTextCharacter() & ~(juce::juce_wchar) 0x20)
    {
        case 'I': return commands::toggleSettings;
        case 'A': return commands::switchSlot;
        case 'B': return commands::toggleEqBypass;
        case 'C': return commands::copySlot;
        case 'P': return commands::togglePresetMenu;
        default: break;
    }

    if (key.getModifiers().isShiftDown())
    {
        if (key.getKeyCode() == juce::KeyPress::rightKey)
            return commands::nextPreset;
        if (key.getKeyCode() == juce::KeyPress::leftKey)
            return commands::previousPreset;
    }
    return 0;
}

bool isInsideTextField (const juce::Component* focused)
{
    for (auto* c = focused; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<const juce::TextEditor*> (c) != nullptr)
            return true;
    return false;
}

ShortcutKeyListener::ShortcutKeyListener (juce::Component& editorIn, const std::atomic<int>& flags,
                                          std::function<bool()> dialogOpen)
    : editor (&editorIn), shortcutFlags (flags), isDialogOpen (std::move (dialogOpen))
{
}

bool ShortcutKeyListener::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // A weak reference, null once the editor is deleted; the key then passes on.
    auto* target = editor.get();
    if (target == nullptr || isInsideTextField (focusedComponent()))
        return false;

    if (isDialogOpen != nullptr && isDialogOpen())
        return false;

    const auto mods = key.getModifiers();
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    if ((shortcutFlags.load() & 1) == 0)
        return false;

    const auto command = shortcutCommandFor (key);
    if (command == 0)
        return false;

    target->handleCommandMessage (command);
    return true;
}

WindowShortcutBridge::WindowShortcutBridge (juce::Component& e, juce::KeyListener& s)
    : editor (e), shortcuts (s)
{
}

WindowShortcutBridge::~WindowShortcutBridge()
{
    if (auto* w = window.getComponent())
        w->removeKeyListener (this);
}

void WindowShortcutBridge::update()
{
    // Without a parent the editor is its own top-level component. That counts as no window, since
    // its own listener already covers it.
    auto* top = editor.getTopLevelComponent();
    if (top == &editor)
        top = nullptr;
    if (top == window.getComponent())
        return;
    // Null if the old window has been deleted, in which case there is nothing to unhook.
    if (auto* w = window.getComponent())
        w->removeKeyListener (this);
    window = top;
    if (top != nullptr)
        top->addKeyListener (this);
}

bool WindowShortcutBridge::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    // Only while the focus rests on the window or one of the editor's ancestors: keys from
    // inside the editor have passed its own listener already.
    auto* focused = focusedComponent();
    // isParentOf is false for the editor itself, so a key typed there isn't handled twice. With no
    // focus at all the key goes on to the listener.
    if (focused != nullptr && ! focused->isParentOf (&editor))
        return false;
    return shortcuts.keyPressed (key, originatingComponent);
}
} // namespace tonvik::editor
