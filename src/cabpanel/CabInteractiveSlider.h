#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vik
{
/** The cab panel's knob and slider: a drag speed that follows Shift at every move, and a
    reset hook for an Alt-click without movement or a double-click. Drags are incremental,
    so pressing or releasing Shift mid-drag changes the speed without a jump. */
class InteractiveSlider : public juce::Slider
{
public:
    struct DragExtent
    {
        int normal = 500;
        int withShift = 4000;
    };

    InteractiveSlider() = default;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** Sends the current value again, synchronously, to every listener and attachment. */
    void resendValue();

    /** True between the start and the end of a drag gesture. */
    bool isDragActive() const noexcept { return dragActive; }

    std::function<void()> onReset;
    DragExtent dragExtent;
    bool altAtMouseDown = false;

protected:
    void startedDragging() override;
    void stoppedDragging() override;

private:
    int extentFor (bool shift) const noexcept;
    double pixelsMovedSinceLastDrag (juce::Point<float> position) const noexcept;

    bool dragActive = false;
    double dragProportion = 0.0;
    juce::Point<float> lastDragPosition;
};
} // namespace vik
