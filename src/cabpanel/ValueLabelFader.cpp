/*
 * Runs a state machine that swaps a label between its caption and a readout, with fades worked out
 * from timestamps. The slider's callbacks and showText start a readout, and tick does the fading
 * and moves on the phases. State 1 is the caption at rest, 2 the readout fading in, 3 the readout
 * during a drag, 4 the hold, 5 the fade-out and 6 the caption fading in again.
 */
#include "cabpanel/ValueLabelFader.h"

#include "ui/EmbeddedFonts.h"

namespace vik
{
ValueLabelFader::ValueLabelFader (juce::Slider& s, juce::Label& l, std::function<juce::String()> f,
                                  Mode m, juce::String captionText, double hold, double fade)
    : slider (&s), label (&l), formatter (std::move (f)), mode (m), caption (std::move (captionText)),
      font (makeMontserratFont (18.0f))
{
    holdMs = juce::roundToInt (hold);
    fadeOutMs = juce::roundToInt (fade);

    l.setInterceptsMouseClicks (false, false);
    if (l.getFont() != font)
        l.setFont (font);
    l.setColour (juce::Label::textColourId, textColour);

    if (mode == Mode::captionAtRest)
    {
        l.setVisible (true);
        l.setAlpha (1.0f);
        l.setText (caption, juce::dontSendNotification);
        state = 1;
    }

    // Handlers already on the slider are kept and called first by the new ones. The lambdas
    // capture this, so the destructor has to take them off a slider that outlives this object.
    previousOnValueChange = s.onValueChange;
    previousOnDragStart = s.onDragStart;
    previousOnDragEnd = s.onDragEnd;
    s.onValueChange = [this] { valueChanged(); };
    s.onDragStart = [this] { dragStarted(); };
    s.onDragEnd = [this] { dragEnded(); };
}

ValueLabelFader::~ValueLabelFader()
{
    if (auto* s = slider.getComponent())
    {
        s->onValueChange = previousOnValueChange;
        s->onDragStart = previousOnDragStart;
        s->onDragEnd = previousOnDragEnd;
    }
}

float ValueLabelFader::fraction (juce::uint32 from, juce::uint32 now, int durationMs)
{
    // A duration below 1 ms counts as finished at once, which also avoids dividing by zero.
    if (durationMs < 1)
        return 1.0f;
    return juce::jlimit (0.0f, 1.0f, (float) millisecondsBetween (from, now) / (float) durationMs);
}

void ValueLabelFader::startReadout (const juce::String& text, bool keepAlpha, juce::uint32 now)
{
    label->setVisible (true);
    label->setText (text, juce::dontSendNotification);
    // A running readout goes on from its present alpha, while a caption is replaced from 0. The
    // start is set back to match: alpha 0.6 of a 50 ms fade puts it 30 ms ago, so the next tick
    // does not jump.
    const auto a = keepAlpha ? currentAlpha() : 0.0f;
    label->setAlpha (a);
    fadeInStartMs = now - (juce::uint32) juce::roundToInt (a * (float) fadeInMs);
}

void ValueLabelFader::dragStarted()
{
    if (previousOnDragStart)
        previousOnDragStart();
    if (label == nullptr)
        return;

    const auto now = clock();
    // Read before the flag is set, because it decides whether the fade-in continues or starts from
    // 0.
    const auto wasActive = readoutActive;
    readoutActive = true;
    overrideText.clear();
    startReadout (formatted(), wasActive, now);
    state = 2;
    phaseStartMs = fadeInStartMs;
}

void ValueLabelFader::valueChanged()
{
    if (previousOnValueChange)
        previousOnValueChange();
    // A text given to showText stays up when the value changes; only a plain readout follows the
    // slider, also during the hold after a drag.
    if (readoutActive && overrideText.isEmpty() && label != nullptr)
        label->setText (formatted(), juce::dontSendNotification);
}

void ValueLabelFader::dragEnded()
{
    if (previousOnDragEnd)
        previousOnDragEnd();
    if (label != nullptr && readoutActive)
    {
        state = 4;
        phaseStartMs = clock();
    }
}

void ValueLabelFader::showText (const juce::String& text)
{
    // An empty overrideText means that no text is being shown, so an empty text cannot be accepted
    // here.
    if (label == nullptr || text.isEmpty())
        return;

    const auto now = clock();
    const auto wasActive = readoutActive;
    readoutActive = true;
    overrideText = text;
    startReadout (text, wasActive, now);
    state = 4;
    phaseStartMs = now;
}

void ValueLabelFader::fadeBackText (juce::uint32 now)
{
    if (label == nullptr || overrideText.isEmpty() || state == 5)
        return;

    // With alpha 0.4 and a 250 ms fade the phase starts 150 ms back, so the fade goes on from 0.4
    // instead of jumping to 1.
    const auto elapsed = juce::roundToInt ((1.0f - currentAlpha()) * (float) fadeOutMs);
    state = 5;
    phaseStartMs = now - (juce::uint32) juce::jmax (0, elapsed);
}

void ValueLabelFader::fadeIn (juce::uint32 from, juce::uint32 now, int durationMs, int stateWhenDone)
{
    const auto a = fraction (from, now, durationMs);
    label->setAlpha (a >= 0.999f ? 1.0f : a);
    if (a >= 0.999f)
        state = stateWhenDone;
}

void ValueLabelFader::tick (juce::uint32 now)
{
    if (label == nullptr)
        return;

    switch (state)
    {
        case 2:
            fadeIn (fadeInStartMs, now, fadeInMs, 3);
            break;
        case 4:
            // A short drag, or showText, gets here before the fade-in is complete, so it is
            // finished during the hold.
            if (label->getAlpha() < 1.0f)
                label->setAlpha (fraction (fadeInStartMs, now, fadeInMs));
            if ((int) millisecondsBetween (phaseStartMs, now) >= holdMs)
            {
                state = 5;
                phaseStartMs = now;
            }
            break;
        case 5:
        {
            const auto a = 1.0f - fraction (phaseStartMs, now, fadeOutMs);
            // The caption is put in while the label is invisible, and clearing readoutActive stops
            // value changes from overwriting it.
            if (a <= 0.001f)
            {
                readoutActive = false;
                overrideText.clear();
                label->setVisible (true);
                label->setText (caption, juce::dontSendNotification);
                label->setAlpha (0.0f);
                state = 6;
                phaseStartMs = now;
            }
            else
            {
                label->setAlpha (a);
            }
            break;
        }
        case 6:
            fadeIn (phaseStartMs, now, fadeOutMs, 1);
            break;
        default:
            break;
    }
}
} // namespace vik
