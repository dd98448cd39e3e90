#pragma once

#include "state/MillisecondClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zelmora::ui
{
/** Covers its parent, dims it with a translucent backdrop and fades one content
    in and out over 250 ms. Among stacked hosts exactly one draws the backdrop.
    Nobody owns a host but its close sequence (or the editor's teardown); if its
    parent is deleted first, the host deletes itself without a result. The timer
    only repaints: how far a fade got comes from the host's clock. */
class ModalTransitionHost : public juce::Component,
                            public juce::Timer,
                            private juce::ComponentListener
{
public:
    explicit ModalTransitionHost (std::unique_ptr<juce::Component> content);
    ~ModalTransitionHost() override;

    /** Starts the fade-out; `closed` runs once it has ended (it may delete the host).
        Only the first call counts. */
    void beginClose (std::function<void()> closed);

    /** The clock the fades read; set it before the fade-in starts. */
    void setClock (tonvik::MillisecondClock newClock);

    /** Starts the fade-in from the present backdrop level. */
    void beginOpen();

    /** Takes the backdrop from whichever sibling host draws it. */
    void takeOverBackdrop();

    void paint (juce::Graphics&) override;
    void timerCallback() override;
    void parentHierarchyChanged() override;

    juce::Component* getContent() const noexcept { return content.get(); }
    bool isClosing() const noexcept { return closing; }
    bool drawsBackdrop() const noexcept { return ownsBackdrop; }
    float getBackdropLevel() const noexcept { return backdropLevel; }

    static constexpr double fadeMs = 250.0;
    static constexpr float backdropAlpha = 0.55f;

private:
    void componentBeingDeleted (juce::Component&) override;
    void watchParent();
    void startFade();

    std::unique_ptr<juce::Component> content;
    std::function<void()> onClosed;
    tonvik::MillisecondClock clock = tonvik::systemMillisecondClock();
    juce::uint32 fadeStartMs = 0;
    float contentAlphaAtClose = 0.0f;
    float backdropFrom = 0.0f;
    float backdropLevel = 0.0f;
    bool closing = false;
    bool ownsBackdrop = true;
    juce::Component::SafePointer<juce::Component> watchedParent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalTransitionHost)
};
} // namespace zelmora::ui
