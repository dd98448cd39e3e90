#pragma once

#include "cabpanel/PanelSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vik
{
/** Ties a slider to its caption label: the caption at rest, the slider's value while it is
    dragged, held after the drag, then faded back to the caption. Driven by its owner's timer
    through `tick`. */
class ValueLabelFader
{
public:
    enum class Mode
    {
        captionAtRest = 1
    };

    ValueLabelFader (juce::Slider& slider, juce::Label& label, std::function<juce::String()> formatter,
                     Mode mode, juce::String caption, double holdMs, double fadeMs);
    ~ValueLabelFader();

    void tick (juce::uint32 nowMs);
    void showText (const juce::String& text);
    juce::Label* getLabel() const noexcept { return label.getComponent(); }

    /** Enters the fade-out as if it had begun (1 - alpha) x the fade-out time ago. Only for a
        shown text that is not already fading out. */
    void fadeBackText (juce::uint32 nowMs);
    bool isFadingOut() const noexcept { return state == 5; }
    /** True while `tick` still has something to move: at rest and during a drag it has not. */
    bool needsTicks() const noexcept { return label != nullptr && state != 1 && state != 3; }

    juce::Component::SafePointer<juce::Slider> slider;
    juce::Component::SafePointer<juce::Label> label;
    std::function<juce::String()> formatter;
    Mode mode;
    juce::String caption;
    int holdMs = 2500;
    int fadeOutMs = 250;
    int fadeInMs = 50;
    juce::Colour textColour { juce::Colours::white };
    juce::Font font;
    std::function<void()> previousOnValueChange, previousOnDragStart, previousOnDragEnd;
    int state = 1;
    juce::uint32 phaseStartMs = 0;
    juce::uint32 fadeInStartMs = 0;
    bool readoutActive = false;
    juce::String overrideText;
    MillisecondClock clock = systemMillisecondClock();

private:
    juce::String formatted() const { return formatter ? formatter() : juce::String(); }
    float currentAlpha() const { return juce::jmin (1.0f, label->getAlpha()); }
    static float fraction (juce::uint32 from, juce::uint32 now, int durationMs);
    void fadeIn (juce::uint32 from, juce::uint32 now, int durationMs, int stateWhenDone);
    void startReadout (const juce::String& text, bool keepAlpha, juce::uint32 now);

    void dragStarted();
    void valueChanged();
    void dragEnded();

    JUCE_DECLARE_NON_COPYABLE (ValueLabelFader)
};
} // namespace vik
