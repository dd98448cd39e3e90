/*
 * Runs one fade at a time on a veil by stepping elapsed time in a timer and interpolating the
 * opacity. The public calls store target, durations and start value; the timer callback then moves
 * from fade-in to fade-out, to another round or to rest, steered by mode (0 flash, 1 hold, 2
 * release) and fadingOut. A new request overwrites this shared state, so it replaces the fade in
 * progress instead of queueing behind it.
 */
#include "ui/EphemeralOverlay.h"

#include "ui/ModalTransitionHost.h"

EphemeralOverlay::EphemeralOverlay()
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
    setAlpha (0.0f);
}

EphemeralOverlay::~EphemeralOverlay()
{
    stopTimer();
}

void EphemeralOverlay::setFillColour (juce::uint32 argb)
{
    fillColour = argb;
    repaint();
}

void EphemeralOverlay::setCornerRadius (float radius)
{
    cornerRadius = radius;
    repaint();
}

void EphemeralOverlay::setRoundedCorners (bool topLeft, bool topRight, bool bottomLeft, bool bottomRight)
{
    roundTopLeft = topLeft;
    roundTopRight = topRight;
    roundBottomLeft = bottomLeft;
    roundBottomRight = bottomRight;
    repaint();
}

void EphemeralOverlay::flash (float peak, int fadeIn, int fadeOut, int count)
{
    mode = 0;
    peakAlpha = peak;
    fadeInMs = fadeIn;
    fadeOutMs = fadeOut;
    startAlpha = 0.0f;
    flashesLeft = count;
    // Cleared before startFadeIn makes the component visible; otherwise a flash that interrupts a
    // hold could show the old opacity until the first tick.
    setOpacity (0.0f);
    startFadeIn();
}

void EphemeralOverlay::showAndHold (float target, int fadeIn)
{
    mode = 1;
    peakAlpha = target;
    fadeInMs = fadeIn;
    startAlpha = opacity;
    startFadeIn();
}

void EphemeralOverlay::startFadeIn()
{
    elapsedSeconds = 0.0f;
    fadingOut = 0;
    setVisible (true);
    raise();
    startTimer (16);
}

void EphemeralOverlay::fadeOutAndHide (int fadeOut)
{
    fadeOutMs = fadeOut;
    startAlpha = opacity;
    if (isVisible() && opacity > 0.001f)
    {
        mode = 2;
        elapsedSeconds = 0.0f;
        fadingOut = 1;
        startTimerHz (60);
        return;
    }
    // Nothing visible to fade. This also cancels a fade-in that was requested but has not ticked
    // yet.
    stopTimer();
    setOpacity (0.0f);
    setVisible (false);
}

void EphemeralOverlay::raise()
{
    toFront (false);

    // Dialog hosts beside the overlay stay above it, in their own order.
    if (auto* parent = getParentComponent())
    {
        // Collected first because toFront reorders the parent's child list, which must not change
        // while it is iterated. Children [H1, overlay, H2] end as [overlay, H1, H2].
        juce::Array<juce::Component*> hosts;
        for (auto* sibling : parent->getChildren())
            if (dynamic_cast<zelmora::ui::ModalTransitionHost*> (sibling) != nullptr)
                hosts.add (sibling);
        for (auto* host : hosts)
            host->toFront (false);
    }
}

void EphemeralOverlay::setOpacity (float newOpacity)
{
    // Keeps the exact value as the start for later fades, while the component's alpha moves in
    // steps of 1/255: 0.2 becomes 51, and a change that rounds to the same byte skips setAlpha.
    opacity = newOpacity;
    const auto byte = juce::jlimit (0, 255, juce::roundToInt (newOpacity * 255.0f));
    if (juce::roundToInt (getAlpha() * 255.0f) != byte)
        setAlpha ((float) byte / 255.0f);
}

void EphemeralOverlay::timerCallback()
{
    elapsedSeconds += 1.0f / 60.0f;

    if (fadingOut == 0)
    {
        // The minimum of 1 ms avoids a division by zero and lets a zero duration finish on the
        // first tick. With 50 ms the first tick gives t = 16.7 / 50 = 0.33, so a flash to 0.2
        // stands at about 0.067.
        const auto t = juce::jlimit (0.0f, 1.0f, elapsedSeconds / ((float) juce::jmax (fadeInMs, 1) / 1000.0f));
        setOpacity (startAlpha + (peakAlpha - startAlpha) * t);
        if (t >= 1.0f)
        {
            if (mode != 0)
                stopTimer();
            else
            {
                fadingOut = 1;
                elapsedSeconds = 0.0f;
                startAlpha = peakAlpha;
            }
        }
    }
    else
    {
        const auto t = juce::jlimit (0.0f, 1.0f, elapsedSeconds / ((float) juce::jmax (fadeOutMs, 1) / 1000.0f));
        setOpacity (startAlpha * (1.0f - t));
        if (t >= 1.0f)
        {
            // Reads 3, 2, 1 for a count of 3: the first two start another round, which makes three
            // flashes. A count of 0 or 1 ends after one.
            const auto before = flashesLeft--;
            if (mode == 0 && before >= 2)
            {
                fadingOut = 0;
                startAlpha = 0.0f;
                elapsedSeconds = 0.0f;
                setOpacity (0.0f);
                setVisible (true);
            }
            else
            {
                stopTimer();
                setVisible (false);
            }
        }
    }
    repaint();
}

void EphemeralOverlay::paint (juce::Graphics& g)
{
    // The colour's own alpha multiplies with the component's: 0x33 (0.2) at opacity 0.5 covers by
    // 0.1.
    g.setColour (juce::Colour (fillColour));
    const auto area = getLocalBounds().toFloat();
    const bool anyRound = roundTopLeft || roundTopRight || roundBottomLeft || roundBottomRight;
    if (cornerRadius > 0.0f && anyRound)
    {
        juce::Path p;
        p.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                               cornerRadius, cornerRadius,
                               roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);
        g.fillPath (p);
    }
    else
    {
        g.fillRect (area);
    }
}
