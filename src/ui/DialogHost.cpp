/*
 * Shows dialog content in a host that covers the parent, and takes it down again.
 * presentDialogHost attaches and sizes the host before starting the opening. Return and Escape go
 * through onKeyResult, which showOwnedContent sets to the same close function the buttons use;
 * that starts the closing, whose completion callback is finishDialogClose.
 */
#include "ui/DialogHost.h"

#include "ui/CardPainter.h"
#include "ui/ModalStackOwner.h"

namespace ZlmDialog
{
ZlmModalContent::ZlmModalContent()
{
    setOpaque (false);
}

ZlmModalContent::~ZlmModalContent() = default;

void ZlmModalContent::paint (juce::Graphics& g)
{
    paintCard (g, dialogCardStyle(), getLocalBounds().toFloat());
}

// The base is initialised before the members, so it takes ownership through get() first; release()
// then gives up the parameter's claim and yields the same pointer.
EmbeddedDialogHost::EmbeddedDialogHost (std::unique_ptr<ZlmModalContent> c, std::function<void (int)> keyResult)
    : zelmora::ui::ModalTransitionHost (std::unique_ptr<juce::Component> (c.get())),
      modalContent (c.release()),
      onKeyResult (std::move (keyResult))
{
}

bool EmbeddedDialogHost::keyPressed (const juce::KeyPress& key)
{
    // Keys are swallowed during the fade-out, so they do not reach components behind the host.
    if (isClosing())
        return true;

    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        if (modalContent == nullptr)
            return false;
        const auto mods = key.getModifiers();
        // Content that refuses plain Return can still be confirmed with Ctrl or Command held.
        if (! modalContent->acceptsReturnKey() && ! mods.isCtrlDown() && ! mods.isCommandDown())
            return false;
        if (onKeyResult)
            onKeyResult (1);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        if (onKeyResult)
            onKeyResult (0);
        return true;
    }

    return false;
}

void EmbeddedDialogHost::resized()
{
    if (modalContent == nullptr)
        return;

    const int w = modalContent->getWidth() > 0 ? modalContent->getWidth() : defaultWidth;
    const int h = modalContent->getHeight() > 0 ? modalContent->getHeight() : defaultHeight;
    modalContent->setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
}

void presentDialogHost (juce::Component& parent, EmbeddedDialogHost& host)
{
    parent.addAndMakeVisible (host);
    host.setBounds (0, 0, parent.getWidth(), parent.getHeight());
    host.toFront (true);
    host.grabKeyboardFocus();

    if (auto* owner = dynamic_cast<zelmora::ui::ModalStackOwner*> (&parent))
    {
        host.setClock (owner->getDialogClock());
        owner->notifyModalOpened (&host);
    }

    host.takeOverBackdrop();
    host.beginOpen();
}

void finishDialogClose (juce::Component::SafePointer<juce::Component> parent,
                        juce::Component::SafePointer<EmbeddedDialogHost> host)
{
    if (host == nullptr)
        return;

    // The look lives in the content, which is destroyed with the host, so it is detached first.
    // The host is deleted even if the parent is already gone.
    host->setLookAndFeel (nullptr);
    if (auto* p = parent.getComponent())
    {
        if (auto* owner = dynamic_cast<zelmora::ui::ModalStackOwner*> (p))
            owner->notifyModalClosed (host.getComponent());
        p->removeChildComponent (host.getComponent());
    }
    delete host.getComponent();
}
} // namespace ZlmDialog
