/*
 * Tests the editor's keyboard shortcuts in two steps: shortcutCommandFor maps a key press to a
 * command number, with 0 for none, and ShortcutKeyListener decides whether that command may reach
 * the editor. The listener reads its flags, dialog callback and focus callback on each press, so
 * the tests change those between presses and watch a component that records the commands it
 * receives.
 */
#include "editor/EditorShortcuts.h"

#include <gtest/gtest.h>

using namespace tonvik::editor;

namespace
{
// Commands are read back right after the key press, so the listener must call the handler
// directly; a posted message would still be waiting in the queue.
struct RecordingEditor : juce::Component
{
    void handleCommandMessage (int id) override { received.push_back (id); }
    std::vector<int> received;
};

// The key code is upper case while the text character keeps its case, which lets the table test
// 'a', 'A' and shift separately.
juce::KeyPress letter (juce::juce_wchar c, int mods = 0)
{
    return juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase (c), juce::ModifierKeys (mods), c);
}

juce::KeyPress arrow (int code, int mods) { return juce::KeyPress (code, juce::ModifierKeys (mods), 0); }
} // namespace

TEST (ShortcutKeys, KeyTable)
{
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Case { juce::KeyPress key; int command; };
    // A capital without shift stands for caps lock and must work like the small letter. Arrows do
    // need shift, since bare arrows belong to the controls.
    const Case cases[] = {
        { letter ('i'), commands::toggleSettings },
        { letter ('I', shift), commands::toggleSettings },
        { letter ('a'), commands::switchSlot },
        { letter ('A'), commands::switchSlot },
        { letter ('A', shift), commands::switchSlot },
        { letter ('b'), commands::toggleEqBypass },
        { letter ('c'), commands::copySlot },
        { letter ('C', shift), commands::copySlot },
        { letter ('p'), commands::togglePresetMenu },
        { letter ('P'), commands::togglePresetMenu },
        { arrow (juce::KeyPress::rightKey, shift), commands::nextPreset },
        { arrow (juce::KeyPress::leftKey, shift), commands::previousPreset },
        { arrow (juce::KeyPress::rightKey, 0), 0 },
        { arrow (juce::KeyPress::leftKey, 0), 0 },
        { arrow (juce::KeyPress::upKey, shift), 0 },
        { letter ('d'), 0 },
        { letter ('q'), 0 },
        { letter ('!'), 0 },
        { letter ('1'), 0 },
        { juce::KeyPress (juce::KeyPress::spaceKey), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (shortcutCommandFor (c.key), c.command) << c.key.getTextDescription();
}

TEST (ShortcutKeys, ListenerActsOnlyWhenNothingBlocks)
{
    RecordingEditor editor;
    editor.setBounds (0, 0, 200, 100);
    juce::TextEditor field;
    field.setBounds (0, 0, 100, 30);
    editor.addAndMakeVisible (field);

    std::atomic<int> flags { 1 };
    bool dialogOpen = false;
    ShortcutKeyListener listener (editor, flags, [&dialogOpen] { return dialogOpen; });

    // Returns the command received, or 0. The handled flag must match it: a key that triggers
    // nothing has to be passed on.
    const auto press = [&] (const juce::KeyPress& key)
    {
        editor.received.clear();
        const auto handled = listener.keyPressed (key, &editor);
        EXPECT_EQ (handled, ! editor.received.empty());
        return editor.received.empty() ? 0 : editor.received.front();
    };

    EXPECT_EQ (press (letter ('a')), commands::switchSlot);
    EXPECT_EQ (press (arrow (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier)), commands::nextPreset);

    // Shift is the one modifier allowed with letters; adding it to ctrl doesn't rescue the key.
    for (const int mods : { (int) juce::ModifierKeys::ctrlModifier, (int) juce::ModifierKeys::altModifier,
                            (int) juce::ModifierKeys::commandModifier, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier })
        EXPECT_EQ (press (letter ('a', mods)), 0) << mods;

    flags = 2; // fixed by the preference file, but switched off
    EXPECT_EQ (press (letter ('p')), 0);
    // Bit 0 alone switches the shortcuts on; with 3 the other bit is set too and changes nothing.
    flags = 3;
    EXPECT_EQ (press (letter ('p')), commands::togglePresetMenu);

    dialogOpen = true;
    EXPECT_EQ (press (letter ('c')), 0);
    dialogOpen = false;

    // A focused text field, or a child of one, keeps every key.
    juce::Component* focused = &field;
    // Replacing the callback lets the test choose the focus without a window. It reads the pointer
    // on each call, so assigning focused is enough from here on.
    listener.focusedComponent = [&focused] { return focused; };
    EXPECT_EQ (press (letter ('a')), 0);
    juce::Component inner;
    field.addAndMakeVisible (inner);
    focused = &inner;
    EXPECT_EQ (press (letter ('p')), 0);
    focused = &editor;
    EXPECT_EQ (press (letter ('b')), commands::toggleEqBypass);
    focused = nullptr;
    EXPECT_EQ (press (letter ('b')), commands::toggleEqBypass);
}

TEST (ShortcutKeys, NothingOnceTheEditorIsGone)
{
    std::atomic<int> flags { 1 };
    auto editor = std::make_unique<RecordingEditor>();
    // The empty dialog callback must be accepted. The flags still allow shortcuts, so the vanished
    // editor is the sole reason for the refusal.
    ShortcutKeyListener listener (*editor, flags, {});
    editor.reset();
    EXPECT_FALSE (listener.keyPressed (letter ('a'), nullptr));
}
