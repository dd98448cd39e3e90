/*
 * Lets an AAX host find the parameter under an automation click. Controls carry a parameter index
 * as a property, and the editor lays a shield over itself that accepts hits just for the gesture.
 * A press on the shield stores the index found beneath it, and the editor hands that index out
 * when asked about the shield. Listener calls from the editor keep the shield full size and in
 * front.
 */
#include "ui/AaxAutomationEditor.h"

namespace zlmAaxAutomation
{
void tagControl (juce::Component& control, const juce::AudioProcessor& processor,
                 const juce::AudioProcessorParameter* parameter)
{
    // Cleared first, so a control that moves to another parameter or to none keeps no stale index.
    control.getProperties().remove (zlmAaxAutomationParameter);
    if (parameter != nullptr && processor.wrapperType == juce::AudioProcessor::wrapperType_AAX
        && parameter->isAutomatable())
        control.getProperties().set (zlmAaxAutomationParameter, parameter->getParameterIndex());
}

Editor::Editor (juce::AudioProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    if (p.wrapperType != juce::AudioProcessor::wrapperType_AAX)
        return;

    shield = std::make_unique<GestureShield> (*this);
    addAndMakeVisible (*shield);
    shield->setBounds (0, 0, getWidth(), getHeight());
    addComponentListener (shield.get());
}

Editor::~Editor()
{
    if (shield != nullptr)
    {
        removeComponentListener (shield.get());
        shield.reset();
    }
}

int Editor::getControlParameterIndex (juce::Component& component)
{
    if (shield != nullptr && &component == shield.get())
        return shield->pendingParameterIndex;
    return -1;
}

//==============================================================================
Editor::GestureShield::GestureShield (Editor& e)
    : owner (e)
{
    setWantsKeyboardFocus (false);
    setAccessible (false);
}

Editor::GestureShield::~GestureShield()
{
    owner.removeComponentListener (this);
}

bool Editor::GestureShield::isAutomationGesture (const juce::ModifierKeys& mods)
{
    return mods.isCtrlDown() && mods.isCommandDown() && ! mods.isShiftDown()
        && mods.isLeftButtonDown() && ! mods.isRightButtonDown() && ! mods.isMiddleButtonDown();
}

bool Editor::GestureShield::hitTest (int x, int y)
{
    if (searching || ! isAutomationGesture (juce::ModifierKeys::currentModifiers))
        return false;
    if (juce::Component::getCurrentlyModalComponent() != nullptr)
        return false;
    // Found with index -1 still counts as a hit, so the shield takes the click on a control whose
    // parameter cannot be automated instead of passing it down.
    return findParameterIndexAt ({ x, y }).found;
}

void Editor::GestureShield::mouseDown (const juce::MouseEvent& e)
{
    pendingParameterIndex = -1;
    const auto mods = juce::ModifierKeys::currentModifiers;
    const bool leftOnly = e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown() && ! e.mods.isMiddleButtonDown();
    if (mods.isCtrlDown() && mods.isCommandDown() && ! mods.isShiftDown()
        && ! mods.isRightButtonDown() && ! mods.isMiddleButtonDown() && leftOnly)
        pendingParameterIndex = findParameterIndexAt (e.getPosition()).index;
}

Editor::GestureShield::Found Editor::GestureShield::findParameterIndexAt (juce::Point<int> point)
{
    // getComponentAt asks the shield's own hitTest too; the flag makes that answer false, so the
    // search reaches what lies beneath and does not call itself again.
    const juce::ScopedValueSetter<bool> guard (searching, true);

    const auto inEditor = owner.getLocalPoint (this, point);
    auto* hit = owner.getComponentAt (inEditor);
    if (hit == nullptr || hit == &owner)
        return {};

    // The whole parent chain is checked before tags are read, so a text editor inside a tagged
    // control keeps its clicks.
    for (auto* c = hit; c != nullptr && c != &owner; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return {};

    for (auto* c = hit; c != nullptr && c != &owner; c = c->getParentComponent())
    {
        if (! c->isEnabled())
            return {};

        int index = 0;
        if (auto* tester = dynamic_cast<ParameterHitTest*> (c))
            index = tester->getParameterIndexAt (c->getLocalPoint (&owner, inEditor));
        else if (c->getProperties().contains (zlmAaxAutomationParameter))
            index = (int) c->getProperties()[zlmAaxAutomationParameter];
        else
            continue;

        const auto& params = owner.processor.getParameters();
        // The unsigned cast turns -1 into 4294967295, so one comparison refuses both negative and
        // too large indices.
        if ((unsigned) index < (unsigned) params.size() && params[index]->isAutomatable())
            return { true, index };
        return { true, -1 };
    }
    return {};
}

void Editor::GestureShield::componentMovedOrResized (juce::Component&, bool, bool)
{
    setBounds (0, 0, owner.getWidth(), owner.getHeight());
}

void Editor::GestureShield::componentChildrenChanged (juce::Component&)
{
    if (reordering)
        return;
    // toFront changes the child order and can cause this callback again; the flag ends that at one
    // level.
    const juce::ScopedValueSetter<bool> guard (reordering, true);
    toFront (false);
}
} // namespace zlmAaxAutomation
