/*
 * Tracks the open modal hosts of an editor, the newest last, and keeps the last one in front with
 * the keyboard focus. Opening and closing both drop dead entries and then raise whatever is on
 * top. The lookup at the end finds the component that owns such a stack from elsewhere in the
 * component tree.
 */
#include "ui/ModalStackOwner.h"

#include <algorithm>

namespace zelmora::ui
{
void ModalStack::compact (juce::Component* without)
{
    // A host deleted elsewhere leaves a null entry. With a null argument only those go, as a live
    // entry never equals null.
    hosts.erase (std::remove_if (hosts.begin(), hosts.end(),
                                 [without] (const auto& entry) { return entry == nullptr || entry.getComponent() == without; }),
                 hosts.end());
}

void ModalStack::raiseTop (juce::Component& editor)
{
    topModal = hosts.empty() ? nullptr : hosts.back().getComponent();
    openCount = (int) hosts.size();

    // A window focus-in handled after a dialog took the focus then leaves it in the dialog.
    editor.setWantsKeyboardFocus (openCount == 0);

    if (auto* host = topModal.getComponent())
    {
        // Only the top host is sized; one further down gets the editor's current size when it
        // comes to the top.
        host->setBounds (0, 0, editor.getWidth(), editor.getHeight());
        host->toFront (true);
        host->grabKeyboardFocus();
    }
}

void ModalStack::opened (juce::Component& editor, juce::Component* host)
{
    compact (nullptr);
    hosts.emplace_back (host);
    raiseTop (editor);
}

void ModalStack::closed (juce::Component& editor, juce::Component* host)
{
    compact (host);
    raiseTop (editor);
}

void ModalStack::deleteAll (juce::Component& editor)
{
    // Emptied before any host is deleted, so a call back into the stack during deletion does not
    // find the old entries.
    auto open = std::move (hosts);
    hosts.clear();
    topModal = nullptr;
    openCount = 0;

    for (auto& entry : open)
        if (auto* host = entry.getComponent())
        {
            host->setLookAndFeel (nullptr);
            editor.removeChildComponent (host);
            delete host;
        }
}

namespace
{
juce::Component* findOwnerBelow (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        if (dynamic_cast<ModalStackOwner*> (child) != nullptr)
            return child;
        if (auto* found = findOwnerBelow (*child))
            return found;
    }
    return nullptr;
}
} // namespace

juce::Component* findModalStackOwner (juce::Component& root)
{
    // The root and its parents are tried before the search goes downwards; the result is null if
    // neither finds an owner.
    for (auto* c = &root; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<ModalStackOwner*> (c) != nullptr)
            return c;
    return findOwnerBelow (root);
}
} // namespace zelmora::ui
