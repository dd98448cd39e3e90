/*
 * Turns mouse movement into slider values by adding up an unsnapped proportion of the track, so
 * that shift can change the speed in mid-drag without a jump. mouseDown() records the position,
 * startedDragging() seeds the proportion from the current value, and mouseDrag() advances both.
 * Alt-click and double-click call onReset and then announce the value again.
 */
#include "cabpanel/CabInteractiveSlider.h"

namespace vik
{
int InteractiveSlider::extentFor (bool shift) const noexcept
{
    // At least 1, because mouseDrag() divides by it.
    return juce::jmax (1, shift ? dragExtent.withShift : dragExtent.normal);
}

void InteractiveSlider::mouseDown (const juce::MouseEvent& e)
{
    // An exact match: alt together with shift or another modifier does not arm the reset.
    altAtMouseDown = e.mods.withoutMouseButtons() == juce::ModifierKeys (juce::ModifierKeys::altModifier);
    setMouseDragSensitivity (extentFor (e.mods.isShiftDown()));
    lastDragPosition = e.position;
    juce::Slider::mouseDown (e);
}

void InteractiveSlider::startedDragging()
{
    dragActive = true;
    dragProportion = valueToProportionOfLength (getValue());
}

void InteractiveSlider::stoppedDragging()
{
    dragActive = false;
}

double InteractiveSlider::pixelsMovedSinceLastDrag (juce::Point<float> position) const noexcept
{
    const auto dx = (double) (position.x - lastDragPosition.x);
    // Screen y grows downwards, so this is turned round to make upward movement positive. From
    // (10, 50) to (14, 44), dx is 4 and dy is 6.
    const auto dy = (double) (lastDragPosition.y - position.y);

    switch (getSliderStyle())
    {
        case RotaryHorizontalVerticalDrag: return dx + dy;
        case RotaryHorizontalDrag:
        case LinearHorizontal:
        case LinearBar:
        case TwoValueHorizontal:
        case ThreeValueHorizontal:        return dx;
        default:                          return dy;
    }
}

void InteractiveSlider::mouseDrag (const juce::MouseEvent& e)
{
    const auto extent = extentFor (e.mods.isShiftDown());
    setMouseDragSensitivity (extent);

    if (! isEnabled() || ! dragActive)
    {
        // Keeps the position current, so movement ignored here is not added later in one leap.
        lastDragPosition = e.position;
        return;
    }

    // With an extent of 200, 10 pixels add 0.05. Clamping at each step lets the slider respond at
    // once when the mouse turns back at an end.
    dragProportion = juce::jlimit (0.0, 1.0, dragProportion + pixelsMovedSinceLastDrag (e.position) / extent);
    lastDragPosition = e.position;
    // Only the value is snapped; dragProportion keeps the remainder, so slow movements still add
    // up to a step.
    setValue (snapValue (proportionOfLengthToValue (dragProportion), absoluteDrag), juce::sendNotificationSync);
}

void InteractiveSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);

    const auto resetClick = altAtMouseDown && ! e.mouseWasDraggedSinceMouseDown();
    altAtMouseDown = false;

    if (! resetClick || ! isEnabled())
        return;

    if (onReset)
        onReset();
    resendValue();
}

void InteractiveSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    juce::Slider::mouseDoubleClick (e);
    if (onReset)
        onReset();
    resendValue();
}

void InteractiveSlider::resendValue()
{
    // Setting an unchanged value notifies nobody, so the value is moved one step silently and then
    // set back with a notification. At 10 in a range of 0 to 10 with step 1, 11 is too high, so it
    // goes to 9 and back.
    const auto v = getValue();
    const auto minimum = getMinimum();
    const auto maximum = getMaximum();
    auto step = getInterval() > 0.0 ? getInterval() : (maximum - minimum) * 1.0e-6;
    if (! (step > 0.0))
        step = 1.0e-6;

    auto nudged = v + step;
    if (nudged > maximum)
        nudged = v - step;

    // In a range narrower than one step neither direction may fit; the value then stays put and no
    // notification is sent.
    if (nudged >= minimum)
        setValue (nudged, juce::dontSendNotification);

    if (getValue() != v)
        setValue (v, juce::sendNotificationSync);
}
} // namespace vik
