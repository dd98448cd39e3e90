/*
 * Fades stacked dialog hosts in and out and passes one shared backdrop between them. A fade stores
 * its starting values, then each timer tick works out the content's alpha and the backdrop level
 * afresh from the elapsed time. takeOverBackdrop has to run before beginOpen, which starts from
 * the level it fetched. The close callback runs in the last tick, and the host may be gone after
 * it.
 */
#include "ui/ModalTransitionHost.h"

namespace zelmora::ui
{
ModalTransitionHost::ModalTransitionHost (std::unique_ptr<juce::Component> c)
    : content (std::move (c))
{
    setOpaque (false);
    setInterceptsMouseClicks (true, false); // the content still gets its own clicks
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);

    if (content != nullptr)
    {
        addAndMakeVisible (*content);
        content->setAlpha (0.0f);
    }
}

ModalTransitionHost::~ModalTransitionHost()
{
    stopTimer();
    if (auto* parent = watchedParent.getComponent())
        parent->removeComponentListener (this);
    setLookAndFeel (nullptr);
    onClosed = nullptr;
    content.reset();
}

void ModalTransitionHost::parentHierarchyChanged()
{
    watchParent();
}

void ModalTransitionHost::watchParent()
{
    auto* parent = getParentComponent();
    if (parent == watchedParent.getComponent())
        return;

    if (auto* old = watchedParent.getComponent())
        old->removeComponentListener (this);
    watchedParent = parent;
    if (parent != nullptr)
        parent->addComponentListener (this);
}

void ModalTransitionHost::componentBeingDeleted (juce::Component& component)
{
    if (&component != watchedParent.getComponent())
        return;

    // The parent goes without having deleted its dialogs: end quietly, later.
    component.removeComponentListener (this);
    watchedParent = nullptr;
    // A later beginClose now returns at once, and the SafePointer turns the queued delete into a
    // no-op if the host is deleted before it runs.
    closing = true;
    onClosed = nullptr;
    stopTimer();
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<juce::Component> (this)] {
        delete self.getComponent();
    });
}

void ModalTransitionHost::takeOverBackdrop()
{
    backdropFrom = 0.0f;
    if (auto* parent = getParentComponent())
        for (auto* child : parent->getChildren())
            if (auto* other = dynamic_cast<ModalTransitionHost*> (child); other != nullptr && other != this && other->ownsBackdrop)
            {
                // A host opened over a fully dimmed one starts at 1 and stays there, so the
                // backdrop does not flicker.
                backdropFrom = other->backdropLevel;
                other->ownsBackdrop = false;
                other->repaint();
            }
}

void ModalTransitionHost::setClock (tonvik::MillisecondClock newClock)
{
    clock = newClock ? std::move (newClock) : tonvik::systemMillisecondClock();
}

void ModalTransitionHost::startFade()
{
    fadeStartMs = clock();
    startTimer (16);
}

void ModalTransitionHost::beginOpen()
{
    backdropLevel = backdropFrom;
    startFade();
}

void ModalTransitionHost::beginClose (std::function<void()> closed)
{
    if (closing)
        return;
    closing = true;
    onClosed = std::move (closed);

    // Closing halfway through a fade-in starts from the alpha reached, say 0.5, so the content
    // does not jump to 1 first.
    contentAlphaAtClose = content != nullptr ? content->getAlpha() : 0.0f;
    backdropFrom = backdropLevel;

    if (ownsBackdrop)
        if (auto* parent = getParentComponent())
        {
            const auto& siblings = parent->getChildren();
            // Children are ordered back to front, so counting down finds the topmost host still
            // open. If there is none, this host keeps the backdrop and fades it out itself.
            for (int i = siblings.size(); --i >= 0;)
                if (auto* other = dynamic_cast<ModalTransitionHost*> (siblings[i]); other != nullptr && other != this && ! other->closing)
                {
                    other->ownsBackdrop = true;
                    other->backdropFrom = backdropLevel;
                    other->backdropLevel = backdropLevel;
                    other->repaint();
                    ownsBackdrop = false;
                    break;
                }
        }

    if (content != nullptr)
        content->setEnabled (false);

    startFade();
}

void ModalTransitionHost::timerCallback()
{
    const auto elapsedMs = (juce::uint32) (clock() - fadeStartMs); // the counter may wrap during a fade
    const auto t = (float) juce::jlimit (0.0, 1.0, (double) elapsedMs / fadeMs);
    // Smoothstep, slow at both ends: after 50 ms t is 0.2 but s only 0.104; at 125 ms both are
    // 0.5.
    const auto s = t * t * (3.0f - 2.0f * t);

    if (content != nullptr)
        content->setAlpha (closing ? (1.0f - s) * contentAlphaAtClose : s);
    backdropLevel = closing ? (1.0f - s) * backdropFrom : backdropFrom + (1.0f - backdropFrom) * s;
    repaint();

    if (t >= 1.0f)
    {
        stopTimer();
        if (closing && onClosed)
        {
            // Moved to a local so that the running function outlives the member if it deletes this
            // host; touch no member after the call.
            auto closed = std::move (onClosed);
            onClosed = nullptr;
            closed(); // may delete this host
        }
    }
}

void ModalTransitionHost::paint (juce::Graphics& g)
{
    if (ownsBackdrop)
        g.fillAll (juce::Colours::black.withAlpha (backdropLevel * backdropAlpha));
}
} // namespace zelmora::ui
