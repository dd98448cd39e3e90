#include "ui/HoverTooltips.h"

class HoverTooltips::Tip : public juce::Component
{
public:
    explicit Tip (juce::String t) : Component ("tooltip"), text (std::move (t))
    {
        setAlwaysOnTop (true);
        setOpaque (true);
        setAccessible (false);
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override { getLookAndFeel().drawTooltip (g, text, getWidth(), getHeight()); }

    const juce::String text;
};

HoverTooltips::HoverTooltips (juce::Component& o, int millisecondsBeforeTipAppears)
    : owner (o), delayMs (millisecondsBeforeTipAppears)
{
    // The framework polls the pointer ten times a second while a global mouse listener exists:
    // the window's own events are enough.
    owner.addComponentListener (this);
    listenToWindow();
}

HoverTooltips::~HoverTooltips()
{
    stopTimer();
    owner.removeComponentListener (this);
    if (auto* w = window.getComponent())
        w->removeMouseListener (this);
    tip.reset();
}

void HoverTooltips::listenToWindow()
{
    auto* top = owner.getTopLevelComponent();
    if (top == window.getComponent())
        return;
    if (auto* w = window.getComponent())
        w->removeMouseListener (this);
    window = top;
    top->addMouseListener (this, true);
}

juce::Component* HoverTooltips::getWindow() const noexcept
{
    return tip.get();
}

juce::String HoverTooltips::getTipShowing() const
{
    return tip != nullptr ? tip->text : juce::String();
}

juce::String HoverTooltips::tipFor (juce::Component* c) const
{
    // Any control in the owner's window, also those around the owner (a scaling wrapper's).
    if (c == nullptr || c == tip.get() || c->getPeer() == nullptr || c->getPeer() != owner.getPeer())
        return {};
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || c->isCurrentlyBlockedByAnotherModalComponent())
        return {};
    if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
        return client->getTooltip();
    return {};
}

void HoverTooltips::follow (const juce::MouseEvent& e)
{
    // The source's component under the mouse is already the new one while the old one hears
    // its exit; the event carries the position, so the windowing system is not asked.
    auto* control = e.source.getComponentUnderMouse();
    const auto text = tipFor (control);
    const auto position = e.getEventRelativeTo (&owner).position;
    lastPosition = position;

    if (text.isEmpty())
    {
        stopTimer();
        waitingControl = nullptr;
        hide();
        return;
    }

    if (tip != nullptr && control == tipControl.getComponent() && text == tip->text)
        return;

    const auto now = millisecondCounter();
    if (tip != nullptr || (hiddenOnce && now - hiddenAtMs < (juce::uint32) followOnMs))
    {
        stopTimer();
        show (*control, text, position);
        return;
    }

    if (isTimerRunning() && control == waitingControl.getComponent() && text == waitingText
        && position.getDistanceFrom (anchor) <= restRadius)
        return;

    waitingControl = control;
    waitingText = text;
    anchor = position;
    anchorMs = now;
    startTimer (delayMs);
}

void HoverTooltips::timerCallback()
{
    const auto waited = (int) (millisecondCounter() - anchorMs);
    if (waited < delayMs)
    {
        startTimer (delayMs - waited);
        return;
    }
    stopTimer();

    auto* control = waitingControl.getComponent();
    waitingControl = nullptr;
    const auto text = tipFor (control);
    // Component::isMouseOver would ask the windowing system where the pointer is.
    if (text.isNotEmpty() && juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == control)
        show (*control, text, lastPosition);
}

void HoverTooltips::show (juce::Component& control, const juce::String& text, juce::Point<float> position)
{
    hide();
    tip = std::make_unique<Tip> (text);
    owner.addChildComponent (*tip);
    tip->setBounds (tip->getLookAndFeel().getTooltipBounds (text, position.roundToInt(), owner.getLocalBounds()));
    tip->setVisible (true);
    tip->toFront (false);
    tipControl = &control;
}

void HoverTooltips::hide()
{
    if (tip == nullptr)
        return;
    tip.reset();
    tipControl = nullptr;
    hiddenOnce = true;
    hiddenAtMs = millisecondCounter();
}

void HoverTooltips::dismiss()
{
    stopTimer();
    waitingControl = nullptr;
    hide();
    hiddenOnce = false; // the next tip waits for its delay again
}
