/*
 * Shows a knob's value as a read-out that fades in on a press, holds after the release and fades
 * out, all from one timer that picks its next interval itself. Mouse handlers only mark the start
 * and end of an interaction; `timerCallback` derives the opacity from those two times and `paint`
 * applies it. A `lastInteractionMs` of 0 means the press is still going on. The text conversions
 * share `displayScale`, so a typed text is read in the same unit as the one shown.
 */
#include "ui/InteractiveSlider.h"

#include "ui/QueuedWindowEvents.h"

#include "ui/EmbeddedFonts.h"

#include <charconv>
#include <cmath>

namespace
{
constexpr double fadeInMs = 50.0;
constexpr double holdMs = 2500.0;
constexpr double fadeOutMs = 250.0;

/** Decimal number in `text` as a whole, finite, without the locale; nothing otherwise. */
std::optional<double> parseDecimal (const juce::String& text)
{
    auto s = text.trimEnd().toStdString();
    bool negative = false;
    size_t start = 0;
    // The sign is taken off by hand because `std::from_chars` does not accept a leading plus. A
    // second sign, as in "+-5", is refused below.
    if (! s.empty() && (s[0] == '+' || s[0] == '-'))
    {
        negative = s[0] == '-';
        start = 1;
    }
    if (start >= s.size() || s[start] == '+' || s[start] == '-')
        return std::nullopt;

    double value = 0.0;
    const auto* first = s.data() + start;
    const auto* last = s.data() + s.size();
    const auto [end, error] = std::from_chars (first, last, value, std::chars_format::fixed);
    // The number has to reach the end of the text: with the fixed format "1e3" stops at the "e"
    // and is refused. The finite check catches "inf" and "nan", which `from_chars` does accept.
    if (error != std::errc() || end != last || ! std::isfinite (value))
        return std::nullopt;
    return negative ? -value : value;
}
} // namespace

InteractiveSlider::InteractiveSlider()
{
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    isPressHeld = [this] {
        return isShowing() && isMouseButtonDown()
            && juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
    };
}

InteractiveSlider::~InteractiveSlider()
{
    stopTimer();
}

void InteractiveSlider::beginReadout()
{
    // Back-dates the start so that a new press continues from the present opacity: at 0.4 the
    // start lies 20 ms back, and a tick 16 ms later gives 36 / 50 = 0.72.
    fadeInStartMs = clock() - readoutAlpha * fadeInMs;
    lastInteractionMs = 0.0;
    startTimer (16);
    repaint();
}

void InteractiveSlider::endInteraction()
{
    lastInteractionMs = clock();
    // A fully shown read-out can sleep through the hold. One still fading in keeps its 16 ms
    // timer.
    if (readoutAlpha == 1.0f)
        startTimer ((int) holdMs);
}

void InteractiveSlider::resetToDefault()
{
    if (! isDoubleClickReturnEnabled() || getSliderStyle() == IncDecButtons)
        return;
    // A default outside the range is ignored, not clamped.
    const auto target = getDoubleClickReturnValue();
    if (target < getMinimum() || target > getMaximum())
        return;
    // Puts a drag start and end around the change, so listeners see it as one complete gesture.
    const ScopedDragNotification drag (*this);
    setValue (target, juce::sendNotificationSync);
}

void InteractiveSlider::mouseDown (const juce::MouseEvent& e)
{
    // Remembered because Alt may be let go before the button; `mouseUp` accepts it at either end.
    altAtMouseDown = e.mods.isAltDown();
    // The parameter attachment makes Alt a single-click reset at mouse-down; the reset
    // belongs to the release of an Alt-click without movement only.
    if (isDoubleClickReturnEnabled())
        setDoubleClickReturnValue (true, getDoubleClickReturnValue(), juce::ModifierKeys());
    setMouseDragSensitivity (e.mods.isShiftDown() ? dragExtentFine : dragExtentNormal);
    juce::Slider::mouseDown (e);
    beginReadout();
}

void InteractiveSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Read again on each drag event, so Shift can be pressed or released midway. The fine extent
    // needs eight times the travel by default.
    setMouseDragSensitivity (e.mods.isShiftDown() ? dragExtentFine : dragExtentNormal);
    juce::Slider::mouseDrag (e);
}

void InteractiveSlider::mouseUp (const juce::MouseEvent& e)
{
    // The base class ends its own drag first, so the reset's start and end do not nest inside it.
    juce::Slider::mouseUp (e);
    if (! e.mouseWasDraggedSinceMouseDown() && (e.mods.isAltDown() || altAtMouseDown) && isEnabled())
        resetToDefault();
    endInteraction();
    altAtMouseDown = false;
}

void InteractiveSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isEnabled())
        juce::Slider::mouseDoubleClick (e);
    beginReadout();
    endInteraction();
}

void InteractiveSlider::timerCallback()
{
    const auto now = clock();
    // A press can end without a `mouseUp` arriving; the hold then starts at the tick that notices
    // it.
    if (lastInteractionMs == 0.0 && ! isPressHeld())
        lastInteractionMs = now;
    zelmora::ui::dispatchQueuedWindowEvents();

    const auto fadeIn = juce::jlimit (0.0, 1.0, (now - fadeInStartMs) / fadeInMs);
    // Stays at 1 during the press and the hold, then falls: 2625 ms after the release it is 1 -
    // 125 / 250 = 0.5.
    const auto fadeOut = lastInteractionMs == 0.0
                             ? 1.0
                             : juce::jlimit (0.0, 1.0, 1.0 - (now - (lastInteractionMs + holdMs)) / fadeOutMs);
    const auto alpha = (float) (fadeIn * fadeOut);
    if (alpha != readoutAlpha)
    {
        readoutAlpha = alpha;
        repaint();
    }

    if (fadeOut <= 0.0)
    {
        stopTimer();
        return;
    }
    // Frames are needed only while the opacity changes. A held press is polled every 100 ms for
    // its end, and the hold is slept through in one go, with at least 1 ms for the timer.
    if (fadeIn < 1.0 || fadeOut < 1.0)
        startTimer (16);
    else if (lastInteractionMs == 0.0)
        startTimer (100);
    else
        startTimer (juce::jmax (1, (int) std::ceil (lastInteractionMs + holdMs - now)));
}

void InteractiveSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);
    if (readoutAlpha <= 0.0f)
        return;

    const auto base = findColour (juce::Slider::textBoxTextColourId);
    const auto alpha = juce::jmin (255, juce::roundToInt (base.getAlpha() * readoutAlpha));
    g.setColour (base.withAlpha ((juce::uint8) alpha));

    const auto type = getProperties()["knob_type"].toString();
    g.setFont (type == "black" || type == "white" ? makeMontserratFont (readoutFontHeight)
                                                  : makeJostFont (readoutFontHeight));
    auto text = getTextFromValue (getValue());
    // `getTextFromValue` already does this for its own format; a custom text function may still
    // return it.
    if (text == "-0.00")
        text = "0.00";
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}

bool InteractiveSlider::readsProperty (const char* key) const
{
    return (bool) getProperties().getWithDefault (key, false);
}

// Percent applies to ranges within 0..1, where 0.5 reads as 50; the small tolerance absorbs
// rounding in the upper end. A range such as 0..20 keeps its plain numbers even with the property
// set.
double InteractiveSlider::displayScale() const
{
    const auto lo = getMinimum(), hi = getMaximum();
    return readsProperty ("percentDisplay") && lo >= 0.0 && juce::jmax (lo, hi) <= 1.000000001 ? 100.0 : 1.0;
}

juce::String InteractiveSlider::getTextFromValue (double value)
{
    if (textFromValueFunction != nullptr)
        return textFromValueFunction (value);

    const auto scaled = value * displayScale();
    juce::String text;
    if (readsProperty ("integerDisplay"))
        text = juce::String (juce::roundToInt (scaled));
    else
    {
        text = juce::String (scaled, 2);
        if (text == "-0.00")
            text = "0.00";
    }
    const auto suffix = getTextValueSuffix();
    return suffix.isEmpty() ? text : text + suffix;
}

// Text that cannot be read gives back the current value, so a bad entry changes nothing.
double InteractiveSlider::getValueFromText (const juce::String& input)
{
    if (valueFromTextFunction != nullptr)
        return valueFromTextFunction (input);

    const auto current = getValue();
    auto text = input.trim();
    if (text.isEmpty())
        return current;

    const auto suffix = getTextValueSuffix();
    if (suffix.isNotEmpty() && text.endsWith (suffix))
        text = text.dropLastCharacters (suffix.length()).trim();
    if (text.endsWithChar ('%'))
        text = text.dropLastCharacters (1).trim();

    // Allows digits, a sign in first place and one separator, point or comma: "12,5" becomes 12.5,
    // while "1,234.5" has two and is refused.
    int points = 0, commas = 0;
    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];
        if (c == '.')
            ++points;
        else if (c == ',')
            ++commas;
        else if ((c == '+' || c == '-') && i == 0)
            continue;
        else if (! juce::CharacterFunctions::isDigit (c))
            return current;
    }
    if (points + commas > 1)
        return current;

    const auto parsed = parseDecimal (text.replaceCharacter (',', '.'));
    if (! parsed)
        return current;

    const auto scale = displayScale();
    // Integer mode rounds in displayed units, the other mode rounds the stored value to two
    // decimals. On a 0..1 percent knob "33.6" gives 34 / 100 = 0.34 in integer mode; "37" gives
    // 0.37 in both.
    const auto result = readsProperty ("integerDisplay") ? std::round (*parsed) / scale
                                                         : std::round (*parsed / scale * 100.0) / 100.0;
    return juce::jlimit (getMinimum(), getMaximum(), result);
}
