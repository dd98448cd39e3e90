#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace tonvik::editor
{
/** The editor's command ids: a block of twelve, of which seven act. */
namespace commands
{
inline constexpr int base = 0x70a100;
inline constexpr int toggleSettings = base + 0;
inline constexpr int switchSlot = base + 1;
inline constexpr int toggleEqBypass = base + 2;
inline constexpr int copySlot = base + 3;
inline constexpr int togglePresetMenu = base + 9;
inline constexpr int nextPreset = base + 10;
inline constexpr int previousPreset = base + 11;
} // namespace commands

/** The command a key asks for, 0 for none: I, A, B, C and P in either case, Shift+Right and
    Shift+Left. Modifiers other than Shift are not looked at here. */
int shortcutCommandFor (const juce::KeyPress& key);

/** Whether a component (the one with the keyboard focus) or one of its parents is a text field. */
bool isInsideTextField (const juce::Component* focused);

/** Turns shortcut keys into editor commands, handed to the editor's `handleCommandMessage` at
    once. Keys pass on unhandled while the shortcut switch is off, a dialog is open, a text field
    has the focus, or Ctrl, Alt or Cmd is held. */
class ShortcutKeyListener : public juce::KeyListener
{
public:
    ShortcutKeyListener (juce::Component& editor, const std::atomic<int>& shortcutFlags, std::function<bool()> isDialogOpen);

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    /** The component with the keyboard focus; tests replace it. */
    std::function<juce::Component*()> focusedComponent { [] { return juce::Component::getCurrentlyFocusedComponent(); } };

private:
    juce::WeakReference<juce::Component> editor;
    const std::atomic<int>& shortcutFlags;
    std::function<bool()> isDialogOpen;
};

/** A window that becomes active focuses itself (or its wrapper) when nothing inside had the
    focus before, so its keys never pass through the editor. This listens on the window the
    editor is in and hands such keys to the shortcut listener; nobody's focus moves. Keys while
    another component outside the editor has the focus are left alone. */
class WindowShortcutBridge : private juce::KeyListener
{
public:
    WindowShortcutBridge (juce::Component& editor, juce::KeyListener& shortcuts);
    ~WindowShortcutBridge() override;

    /** Follows the editor into the top-level component it is in now. */
    void update();
    juce::Component* getWindow() const noexcept { return window.getComponent(); }

    /** The component with the keyboard focus; tests replace it. */
    std::function<juce::Component*()> focusedComponent { [] { return juce::Component::getCurrentlyFocusedComponent(); } };

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    juce::Component& editor;
    juce::KeyListener& shortcuts;
    juce::Component::SafePointer<juce::Component> window;
};
} // namespace tonvik::editor
