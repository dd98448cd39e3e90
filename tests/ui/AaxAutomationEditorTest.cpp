/*
 * Builds an editor with a row of controls and checks which automation parameter index it gives
 * under AAX, and that VST3, LV2, Standalone and Audio Unit get no shield and an index of -1. Data
 * runs from a property on a control, through the shield's search at a point, to the index that
 * mouseDown stores and getControlParameterIndex reads back. A press therefore has to come before
 * that query. The processor is declared ahead of the editor built on it, so it is destroyed after
 * it.
 */
#include "ToolkitTestProcessor.h"
#include "UiTestSupport.h"
#include "ui/AaxAutomationEditor.h"

#include <gtest/gtest.h>

namespace
{
using tonvik::test::ToolkitTestProcessor;
using Shield = zlmAaxAutomation::Editor::GestureShield;

struct RegionControl : juce::Component, zlmAaxAutomation::ParameterHitTest
{
    // The point is local to this control. At 40 px wide, x below 20 gives 2 and the rest gives 3:
    // editor points 265 and 295 become 5 and 35 once the control's x of 260 is taken off.
    int getParameterIndexAt (juce::Point<int> p) override { return p.x < getWidth() / 2 ? 2 : 3; }
};

struct TestEditor : zlmAaxAutomation::Editor
{
    explicit TestEditor (juce::AudioProcessor& p) : zlmAaxAutomation::Editor (p)
    {
        // Squares of 40 px start every 50 px from x = 10, and the points in the tests rely on
        // that. A void tag sets no property, which is a different case from a tag of -1.
        auto add = [this] (juce::Component& c, int x, juce::var tag) {
            addAndMakeVisible (c);
            c.setBounds (x, 10, 40, 40);
            if (! tag.isVoid())
                c.getProperties().set (zlmAaxAutomationParameter, tag);
        };
        add (knob, 10, 7);
        add (disabled, 60, 4);
        disabled.setEnabled (false);
        add (text, 110, {});
        // The field carries an ordinary index, so the miss expected at (130, 30) cannot come from
        // a missing tag.
        text.getProperties().set (zlmAaxAutomationParameter, 5);
        add (negative, 160, -1);
        add (tooHigh, 210, 10);
        add (region, 260, {});
        add (plain, 310, {});
        knob.addAndMakeVisible (knobPart); // a child of a tagged control counts for it
        knobPart.setBounds (0, 0, 10, 10);
        setSize (400, 100);
        setVisible (true);
    }
    juce::Component knob, knobPart, disabled, negative, tooHigh, plain;
    juce::TextEditor text;
    RegionControl region;
};

// Puts a modifier state into JUCE's global for one scope. hitTest gets just x and y, so this is
// how the tests tell it which keys and buttons are down. The destructor restores the old state
// even when a failed ASSERT leaves the test early.
struct ScopedModifiers
{
    explicit ScopedModifiers (juce::ModifierKeys m) : saved (juce::ModifierKeys::currentModifiers)
    {
        juce::ModifierKeys::currentModifiers = m;
    }
    ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = saved; }
    juce::ModifierKeys saved;
};

// Two separate bits on macOS. Elsewhere JUCE gives both names the same bit, so there the pair
// equals Ctrl alone.
const auto ctrlCmd = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::commandModifier;

TEST (AaxAutomation, OutsideAaxThereIsNoShieldAndEveryAnswerIsMinusOne)
{
    for (auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2,
                       juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_AudioUnit })
    {
        auto p = ToolkitTestProcessor::make (type);
        TestEditor editor (*p);
        EXPECT_EQ (editor.getGestureShield(), nullptr);
        // The tagged knob is among these children, so a tag by itself yields no index here.
        for (auto* c : editor.getChildren())
            EXPECT_EQ (editor.getControlParameterIndex (*c), -1);
    }
}

TEST (AaxAutomation, ShieldFindsTheParameterBehindAPoint)
{
    auto p = ToolkitTestProcessor::make (juce::AudioProcessor::wrapperType_AAX);
    TestEditor editor (*p);
    auto* shield = editor.getGestureShield();
    ASSERT_NE (shield, nullptr);
    EXPECT_EQ (shield->getBounds(), editor.getLocalBounds());
    EXPECT_EQ (editor.getChildren().getLast(), shield); // in front after the editor added children

    // found and index are separate answers: a control whose tag is out of range is still found,
    // but with index -1, while a miss has found false as well.
    struct Case { const char* what; juce::Point<int> at; bool found; int index; };
    const Case cases[] = {
        { "tagged knob", { 30, 30 }, true, 7 },
        { "child of the knob", { 12, 12 }, true, 7 },
        { "disabled control", { 80, 30 }, false, -1 },
        { "text field", { 130, 30 }, false, -1 },
        { "tag -1", { 180, 30 }, true, -1 },
        { "tag past the last parameter", { 230, 30 }, true, -1 },
        { "hit-test interface, left half", { 265, 30 }, true, 2 },
        { "hit-test interface, right half", { 295, 30 }, true, 3 },
        { "untagged control", { 330, 30 }, false, -1 },
        { "editor background", { 390, 90 }, false, -1 },
    };
    for (const auto& c : cases)
    {
        // The shield covers the editor from its origin, so editor coordinates can be passed
        // unchanged. (12, 12) is (2, 2) inside the knob and so falls on its 10 px child.
        const auto r = shield->findParameterIndexAt (c.at);
        EXPECT_EQ (r.found, c.found) << c.what;
        EXPECT_EQ (r.index, c.index) << c.what;
    }

    editor.setSize (500, 120);
    EXPECT_EQ (shield->getBounds(), editor.getLocalBounds());
}

TEST (AaxAutomation, OnlyACtrlCmdLeftPressIsTaken)
{
    auto p = ToolkitTestProcessor::make (juce::AudioProcessor::wrapperType_AAX);
    TestEditor editor (*p);
    auto& shield = *editor.getGestureShield();
    const auto left = juce::ModifierKeys::leftButtonModifier;

    struct Case { const char* what; int mods; bool takes; };
    // The point stays the same and just the modifiers vary. Alt may be held as well, but Shift or
    // another mouse button makes the shield decline, and the press then goes to the control below.
    const Case cases[] = {
        { "plain click", left, false },
        { "Cmd click (one bit with Ctrl on Linux)", juce::ModifierKeys::commandModifier | left,
         juce::ModifierKeys (juce::ModifierKeys::commandModifier).isCtrlDown() },
        { "Ctrl+Cmd click", ctrlCmd | left, true },
        { "Ctrl+Cmd+Alt click", ctrlCmd | juce::ModifierKeys::altModifier | left, true },
        { "Ctrl+Cmd+Shift click", ctrlCmd | juce::ModifierKeys::shiftModifier | left, false },
        { "Ctrl+Cmd right click", ctrlCmd | juce::ModifierKeys::rightButtonModifier, false },
        { "Ctrl+Cmd, left and middle", ctrlCmd | left | juce::ModifierKeys::middleButtonModifier, false },
    };
    for (const auto& c : cases)
    {
        ScopedModifiers mods { juce::ModifierKeys (c.mods) };
        EXPECT_EQ (shield.hitTest (30, 30), c.takes) << c.what;
        EXPECT_FALSE (shield.hitTest (130, 30)) << c.what << " on the text field";
    }

    {
        ScopedModifiers mods { juce::ModifierKeys (ctrlCmd | left) };
        shield.mouseDown (tonvik::test::mouseEventOn (shield, juce::ModifierKeys (ctrlCmd | left), { 30.0f, 30.0f }));
        // The stored index is reported for the shield, which received the press. The knob under it
        // answers -1 in spite of its tag of 7.
        EXPECT_EQ (editor.getControlParameterIndex (shield), 7);
        EXPECT_EQ (editor.getControlParameterIndex (editor.knob), -1);

        // A modal component lets every press through.
        juce::Component modal;
        modal.enterModalState (false);
        // The modifiers are still those of the accepted gesture, so the refusal comes from the
        // modal component.
        EXPECT_FALSE (shield.hitTest (30, 30));
        modal.exitModalState (0);
    }
    {
        ScopedModifiers mods { juce::ModifierKeys (left) };
        // The 7 from the block above is still stored at this point, so -1 afterwards shows that a
        // plain press resets it.
        shield.mouseDown (tonvik::test::mouseEventOn (shield, juce::ModifierKeys (left), { 30.0f, 30.0f }));
        EXPECT_EQ (editor.getControlParameterIndex (shield), -1); // cleared by every press
    }
}

TEST (AaxAutomation, TagControlSetsTheIndexOnlyUnderAax)
{
    struct Case { juce::AudioProcessor::WrapperType type; bool automatable; bool tagged; };
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_AAX, true, true },
        { juce::AudioProcessor::wrapperType_AAX, false, false },
        { juce::AudioProcessor::wrapperType_VST3, true, false },
        { juce::AudioProcessor::wrapperType_AudioUnit, true, false },
    };
    for (const auto& c : cases)
    {
        // Three parameters come first, so the one added below gets index 3, the value expected in
        // the tag.
        auto p = ToolkitTestProcessor::make (c.type, 3);
        auto* param = new juce::AudioParameterBool (juce::ParameterID ("b", 1), "B", false,
                                                    juce::AudioParameterBoolAttributes().withAutomatable (c.automatable));
        // The processor takes ownership of the raw pointer, which stays valid for tagControl while
        // the processor lives.
        p->addParameter (param);
        juce::Component control;
        control.getProperties().set (zlmAaxAutomationParameter, 1); // stale tag is always removed
        zlmAaxAutomation::tagControl (control, *p, param);
        EXPECT_EQ (control.getProperties().contains (zlmAaxAutomationParameter), c.tagged);
        if (c.tagged)
            EXPECT_EQ ((int) control.getProperties()[zlmAaxAutomationParameter], 3);
    }
}
} // namespace
