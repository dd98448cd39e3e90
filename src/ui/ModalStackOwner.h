#pragma once

#include "state/MillisecondClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zelmora::ui
{
/** What the dialog kit needs of the editor it shows dialogs in: it reports each
    host it adds and removes, asks whether a dialog is open and fades its hosts
    on the editor's clock. */
class ModalStackOwner
{
public:
    virtual ~ModalStackOwner() = default;

    /** A dialog host has just been shown over the editor. */
    virtual void notifyModalOpened (juce::Component* host) = 0;
    /** A dialog host is about to be removed and deleted by the kit. */
    virtual void notifyModalClosed (juce::Component* host) = 0;
    virtual bool isDialogOpen() const = 0;
    /** The clock of the fades of the dialogs shown from now on. */
    virtual tonvik::MillisecondClock getDialogClock() const { return tonvik::systemMillisecondClock(); }
};

/** The editor's ordered stack of open dialog hosts. */
class ModalStack
{
public:
    /** Drops dead entries, appends the host and brings it to the front over the
        whole editor with keyboard focus. */
    void opened (juce::Component& editor, juce::Component* host);

    /** Drops the host and dead entries; the new top host gets the editor's bounds,
        the front and keyboard focus. The editor wants the focus itself only while
        no dialog is open. */
    void closed (juce::Component& editor, juce::Component* host);

    /** Removes and deletes every host still open, without results. */
    void deleteAll (juce::Component& editor);

    int size() const noexcept { return openCount; }
    juce::Component* top() const noexcept { return topModal.getComponent(); }

private:
    void compact (juce::Component* without);
    void raiseTop (juce::Component& editor);

    std::vector<juce::Component::SafePointer<juce::Component>> hosts;
    juce::Component::SafePointer<juce::Component> topModal;
    int openCount = 0;
};

/** The editor a component is shown in: the component itself or its nearest
    ancestor or descendant that keeps a modal stack; null when there is none. */
juce::Component* findModalStackOwner (juce::Component& root);
} // namespace zelmora::ui
