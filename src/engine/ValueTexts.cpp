/*
 * Turns parameter values into display text and typed text back into values. Typed numbers are
 * trimmed, lose their unit and must then be plain decimals before they are converted, so "1,5"
 * gives 0. The percentage readers clamp afterwards, while the filter readers map "off" to a value
 * that their formatters show as "Off".
 */
#include "engine/ValueTexts.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace
{
// Six significant digits in general notation, independent of the host's C locale.
juce::String toGeneralNotation (double value)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream.precision (6);
    stream << value;
    return juce::String (stream.str());
}

juce::String stripUnitSuffix (const juce::String& text)
{
    const auto dropped = [&text] (int count) { return text.dropLastCharacters (count).trim(); };

    if (text.endsWithChar ('%'))
        return dropped (1);
    // "ms" must be tested before the lone "s", which would leave "5 m" of "5 ms".
    if (text.endsWithIgnoreCase ("db") || text.endsWithIgnoreCase ("ms"))
        return dropped (2);
    // Tested before "hz", which would leave "2.5 k"; here "2.5 kHz" becomes "2500".
    if (text.endsWithIgnoreCase ("khz"))
        return toGeneralNotation (dropped (3).getDoubleValue() * 1000.0);
    if (text.endsWithIgnoreCase ("hz"))
        return dropped (2);
    if (text.endsWithIgnoreCase ("sec"))
        return dropped (3);
    if (text.endsWithIgnoreCase ("s") || text.endsWithIgnoreCase ("x"))
        return dropped (1);
    return text;
}

// Allows a leading sign, one point and needs at least one digit: "-.5" and "5." pass, while "1e3"
// and "." fail.
bool isPlainDecimal (const juce::String& text)
{
    bool digitSeen = false, pointSeen = false, first = true;

    // A continue still runs the increment, so `first` is false after a sign and "+-5" is rejected.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p, first = false)
    {
        const auto c = *p;
        if (c >= '0' && c <= '9')
            digitSeen = true;
        else if ((c == '+' || c == '-') && first)
            continue;
        else if (c == '.' && ! pointSeen)
            pointSeen = true;
        else
            return false;
    }
    return digitSeen;
}
} // namespace

float parseValueWithUnit (const juce::String& text)
{
    const auto number = stripUnitSuffix (text.trim());
    if (! isPlainDecimal (number))
        return 0.0f;

    const auto value = number.getDoubleValue();
    if (! std::isfinite (value))
        return 0.0f;
    return (float) value;
}

juce::String outputGainToText (float value, int)
{
    // A small negative value such as -0.001 is formatted as "-0.00", so the sign is removed
    // afterwards.
    auto text = juce::String (value, 2);
    if (text == "-0.00")
        text = "0.00";
    return text + " dB";
}

juce::String decibelsToText (float value, int)
{
    // Zeroed before formatting, so -0.004 shows no minus sign.
    if (std::abs (value) < 0.005f)
        value = 0.0f;
    return juce::String (value, 2) + " dB";
}

juce::String millisecondsToText (float value, int)
{
    return juce::String (value, 3) + " ms";
}

juce::String percentToText (float value, int)
{
    return juce::String (juce::roundToInt (value)) + "%";
}

juce::String fractionToPercentText (float value, int)
{
    return juce::String (juce::roundToInt (juce::jlimit (0.0f, 1.0f, value) * 100.0f)) + "%";
}

juce::String onOffToText (bool value, int)
{
    return value ? "On" : "Off";
}

juce::String polarityToText (bool value, int)
{
    return value ? "Flip" : "Normal";
}

juce::String hpfToText (float value, int)
{
    if (value < 10.0f)
        return "Off";
    return juce::String (juce::roundToInt (value)) + " Hz";
}

juce::String lpfToText (float value, int)
{
    if (value > 20000.0f)
        return "Off";
    return juce::String (juce::roundToInt (value)) + " Hz";
}

float percentFromText (const juce::String& text)
{
    return juce::jlimit (0.0f, 100.0f, parseValueWithUnit (text));
}

float percentTextToFraction (const juce::String& text)
{
    // "150%" gives 1.5 before the clamp and 1 after it.
    return juce::jlimit (0.0f, 1.0f, parseValueWithUnit (text) * 0.01f);
}

bool onOffFromText (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.equalsIgnoreCase ("on") || trimmed.equalsIgnoreCase ("true") || trimmed == "1";
}

float hpfFromText (const juce::String& text)
{
    return text.trim().equalsIgnoreCase ("off") ? 0.0f : parseValueWithUnit (text);
}

float lpfFromText (const juce::String& text)
{
    // 20001 lies just above 20000, the highest value lpfToText shows as a frequency, so "off" is
    // displayed as "Off" again.
    return text.trim().equalsIgnoreCase ("off") ? 20001.0f : parseValueWithUnit (text);
}
