/*
 * Runs the moving parts of the cab panel from a single timer whose rate follows how busy the panel
 * is. Parameter changes only raise atomic flags; the next tick takes each flag, syncs the controls
 * and the EQ card to the parameters, then steps lamps, meter, faders, captions and selector
 * messages by the elapsed time. At the end of a tick isSettled() decides whether to keep the frame
 * rate, slow down or, off screen, stop. The random cab choice and the readouts for an alignment
 * result also live here, and they leave stamps and texts that later ticks animate and clear.
 */
#include "cabpanel/CabView.h"

#include "cabpanel/EqCard.h"
#include "cabpanel/HoverLevels.h"
#include "plugin/TonvikAudioProcessor.h"
#include "ui/QueuedWindowEvents.h"

#include <cmath>
#include <mutex>
#include <random>

namespace vik
{
namespace
{
// One engine is shared by every draw and seeded on first use. The once flag covers the seeding
// only, not the draws that follow.
std::mt19937& randomEngine()
{
    static std::once_flag seeded;
    static std::mt19937 engine;
    std::call_once (seeded, [] { engine.seed (std::random_device{}()); });
    return engine;
}

// Lands exactly on the target instead of stepping past it: 0.95 towards 1 with a step of 0.1 gives
// 1. isSettled() compares levels with == semantics and relies on that. The step must not be
// negative.
float moveTowards (float level, float target, float step)
{
    if (level < target)
        return juce::jmin (target, level + step);
    return juce::jmax (target, level - step);
}

juce::Colour captionColour (float level)
{
    // Level 0 gives a fully transparent caption and level 1 an opaque one. Both ends are clamped,
    // because the cast to uint8 would wrap a value outside 0 to 255.
    const auto alpha = juce::jmin (255, juce::roundToInt (level * 255.0f));
    return juce::Colour ((juce::uint8) 0x3A, (juce::uint8) 0x1F, (juce::uint8) 0x2E, (juce::uint8) juce::jmax (0, alpha));
}

juce::String delayText (float ms)
{
    // Values that would round to zero become a plain 0, so a tiny negative delay can't print as
    // "-0.000". showAlignResult() compares against the exact text "0.000" and needs this.
    return juce::String (std::abs (ms) < 0.0005f ? 0.0f : ms, 3);
}
} // namespace

// Picks a 1-based index other than excludeA and, where possible, other than excludeB. excludeA is
// the firm rule and excludeB a preference: with count 2, excludeA 1 and excludeB 2 the first pass
// finds nothing, so the second drops excludeB and returns 2. Fewer than two cabs give no pick. An
// exclusion of 0 or -1 matches nothing, since candidates start at 1.
std::optional<int> pickRandomCabIndex (int count, int excludeA, int excludeB)
{
    if (count < 2)
        return std::nullopt;

    std::vector<int> candidates;
    for (int i = 1; i <= count; ++i)
        if (i != excludeA && i != excludeB)
            candidates.push_back (i);
    if (candidates.empty())
        for (int i = 1; i <= count; ++i)
            if (i != excludeA)
                candidates.push_back (i);
    if (candidates.empty())
        return std::nullopt;

    std::uniform_int_distribution<int> pick (0, (int) candidates.size() - 1);
    return candidates[(size_t) pick (randomEngine())];
}

//==============================================================================
void CabView::parameterChanged (const juce::String& parameterID, float)
{
    // The flag is stored before the timer is woken, so the tick that follows finds it. Any ID
    // other than these two counts as a cab power or blend change.
    if (parameterID == "cabEqBypass" || parameterID == "unmudOn")
        eqUnmudChanged.store (true);
    else
        cabPowerChanged.store (true);

    // Off the message thread (the audio thread) only the flags are raised: the idle poll finds them.
    if (juce::MessageManager::existsAndIsCurrentThread())
        wakeTicks();
}

void CabView::wakeTicks()
{
    // Returning early keeps a running frame timer on its beat; startTimer() would restart the
    // countdown, and frequent calls could hold the next tick back.
    if (isTimerRunning() && getTimerInterval() == frameTickMs)
        return;
    // Without this the first quick tick would measure its time step from the last slow poll, and
    // the animations would jump.
    lastTimerTickMs = now();
    settledBefore = false;
    startTimer (frameTickMs);
}

// Chooses the timer rate from how long the panel has been settled: frame rate while something
// moves, the idle poll once it is still, and the resting poll after restAfterMs of stillness. The
// start of the still period is stamped only on the change from moving to settled, so repeated
// settled ticks don't push it forward.
void CabView::paceTicks (bool settled, juce::uint32 nowMs)
{
    if (settled && ! settledBefore)
        settledSinceMs = nowMs;
    settledBefore = settled;
    const auto interval = ! settled ? frameTickMs
                        : millisecondsBetween (settledSinceMs, nowMs) >= (juce::uint32) restAfterMs ? restingPollMs
                                                                                                   : idlePollMs;
    // The timer is restarted only when the interval really changes, so an unchanged rate keeps its
    // beat.
    if (! isTimerRunning() || getTimerInterval() != interval)
        startTimer (interval);
}

// Tells whether a tick would have nothing left to animate. The float comparisons are exact on
// purpose: moveTowards() ends on its target and stepMeter() snaps to its held value, so a finished
// animation is equal and not merely close. Any new animation has to be tested here too, or the
// timer may slow down in the middle of it.
bool CabView::isSettled (juce::uint32 nowMs) const
{
    if (meterShownDb != 0.0f || meterHeldDb != 0.0f)
        return false;
    if (eqSwitchLevel != (eqIsOn() ? 1.0f : 0.0f) || unmudSwitchLevel != (unmudIsOn() ? 1.0f : 0.0f)
        || eqLedLevel != (eqIsOn() ? 1.0f : 0.0f) || unmudLedLevel != (unmudIsOn() ? 1.0f : 0.0f))
        return false;
    if (pendingAlignText.isNotEmpty())
        return false;
    for (auto* fader : { cab1VolFader.get(), cab1DelayFader.get(), cab2VolFader.get(), cab2DelayFader.get(), roomFader.get() })
        if (fader != nullptr && fader->needsTicks())
            return false;
    if (eqCard != nullptr)
    {
        for (auto& fader : eqCard->faders)
            if (fader->needsTicks())
                return false;
        if (eqCard->eqLevel != (eqCard->eqOn ? 1.0f : 0.0f) || eqCard->unmudLevel != (eqCard->unmudOn ? 1.0f : 0.0f))
            return false;
    }
    // A stamp of 0 means the flash never started. The 349 ms and 339 ms limits match the repaint
    // windows in timerCallback(), so the frame rate lasts as long as those repaints are wanted.
    for (auto* selector : { cab1Selector.get(), cab2Selector.get() })
        if (selector->statusText.isNotEmpty()
            || (selector->flashStartMs != 0 && millisecondsBetween (selector->flashStartMs, nowMs) <= 349))
            return false;
    for (auto* button : { &randoButton, &alignButton })
        if (button->pressStampMs != 0 && millisecondsBetween (button->pressStampMs, nowMs) <= 339)
            return false;
    return true;
}

void CabView::timerCallback()
{
    const auto nowMs = now();
    // The step is capped at 0.1 s, so a tick that comes 2 s late moves the animations by 0.1 s
    // instead of finishing them in one jump.
    const auto dt = juce::jmin (0.1f, (float) millisecondsBetween (lastTimerTickMs, nowMs) * 0.001f);
    lastTimerTickMs = nowMs;

    // Whether the panel is on screen (on Linux a round trip to the X server once the window
    // manager changed the window's state): asked every frame tick, and once a second while
    // polling slowly. Off screen the ticks stop; the next paint wakes the panel again.
    const auto polling = getTimerInterval() != frameTickMs;
    if (! polling || millisecondsBetween (lastVisibilityCheckMs, nowMs) >= (juce::uint32) idleVisibilityCheckMs)
    {
        lastOnScreen = hover::isOnScreen (*this);
        lastVisibilityCheckMs = nowMs;
    }
    const auto onScreen = lastOnScreen;
    const auto hoverMoving = hover::tick (*this, dt, onScreen);
    animateLeds (false, dt);
    stepMeter();

    // exchange() reads and clears in one operation, so a change arriving during the sync raises
    // the flag again and is handled on the next tick. This block stands before stepEqCardFade(),
    // which then fades towards the new targets in this same tick.
    if (eqUnmudChanged.exchange (false))
    {
        syncEqButton();
        syncEqCardState();
        repaintAround (eqButton, 24);
        repaintAround (unmudButton, 24);
    }
    if (cabPowerChanged.exchange (false))
        syncBlendSlider();

    cab1Selector->refreshItems();
    cab2Selector->refreshItems();

    for (auto* fader : { cab1VolFader.get(), cab1DelayFader.get(), cab2VolFader.get(), cab2DelayFader.get() })
        if (fader != nullptr)
            fader->tick (nowMs);

    // Runs after both delay faders have ticked, because it decides by their current readout state.
    stepPendingAlignText();

    if (roomFader != nullptr)
        roomFader->tick (nowMs);

    stepEqCardFade (nowMs);

    stepSelectorStatus (*cab1Selector, nowMs);
    stepSelectorStatus (*cab2Selector, nowMs);

    // Bit 0 stands for cab 1 and bit 1 for cab 2, so a value of 3 marks both selectors. The
    // exchange makes each notice show once.
    const auto reverts = processor.cabRevertNotices.exchange (0);
    if ((reverts & 1) != 0)
        setSelectorStatus (1, "NO IR");
    if ((reverts & 2) != 0)
        setSelectorStatus (2, "NO IR");

    for (auto* button : { &randoButton, &alignButton })
        if (button->pressStampMs != 0 && millisecondsBetween (button->pressStampMs, nowMs) <= 339)
            button->repaint();

    for (auto* selector : { cab1Selector.get(), cab2Selector.get() })
        if (selector->flashStartMs != 0 && millisecondsBetween (selector->flashStartMs, nowMs) <= 349)
            selector->repaint();

    // The settled test comes after every step above, so it judges the state this tick leaves
    // behind. Off screen the timer stops even if a status message has just asked for the frame
    // rate.
    if (onScreen)
        paceTicks (! hoverMoving && isSettled (nowMs), nowMs);
    else
        stopTimer();
    zelmora::ui::dispatchQueuedWindowEvents();
}

// Turns the processor's reduction value into the displayed meter level in two stages: a held peak
// that falls at a fixed rate, then a smoothing towards that peak. Both stages advance per tick and
// not per elapsed time, so the tick rate sets their speed.
void CabView::stepMeter()
{
    const auto stamp = processor.unmudMeterStamp.load();
    float v = 0.0f;
    if (stamp == meterStamp)
    {
        // An unchanged stamp means no new value has come in. The last one is still used for five
        // such ticks, with previous running from 0 to 4, and from the sixth the input is 0 so the
        // meter falls. The counter stops at 6.
        const auto previous = meterStaleTicks;
        meterStaleTicks = juce::jmin (meterStaleTicks, 5) + 1;
        v = previous <= 4 ? processor.unmudMeterDb.load (std::memory_order_relaxed) : 0.0f;
    }
    else
    {
        meterStaleTicks = 0;
        meterStamp = stamp;
        v = processor.unmudMeterDb.load (std::memory_order_relaxed);
    }

    // A NaN would pass through jlimit() and then stay in the smoothed level for good, so it is
    // removed first.
    if (! std::isfinite (v))
        v = 0.0f;
    v = juce::jlimit (0.0f, 12.0f, v);

    // A higher value is taken at once; a lower one is approached by 1.3125 dB per tick. With the
    // input at 0, a held 6 goes to 4.6875, 3.375, 2.0625, 0.75 and then 0.
    meterHeldDb = meterHeldDb > v ? juce::jmax (meterHeldDb - 1.3125f, v) : v;

    // The shown level covers 45 % of the gap per tick when rising and 15 % when falling. From 0
    // towards 6 it reads 2.7 and then 4.185. The snap below ends the endless approach, so that
    // isSettled() can see an exact 0.
    const auto k = meterHeldDb > meterShownDb ? 0.45f : 0.15f;
    auto s = meterShownDb + (meterHeldDb - meterShownDb) * k;
    if (std::abs (s - meterHeldDb) < 0.002f)
        s = meterHeldDb;
    const auto changed = s != meterShownDb;
    meterShownDb = s;

    if (changed && eqCard != nullptr)
    {
        const auto m = juce::jlimit (0.0f, 12.0f, s);
        if (m != eqCard->meterDb)
        {
            eqCard->meterDb = m;
            // Only a narrow strip is repainted. Its height, 252 to 466 in panel coordinates, takes
            // in the fader travel from 260 to 458 plus the bar's glow of at most 6 px;
            // translated() then moves it into the card's own coordinates.
            const auto x = eqCardArea.getCentreX() + 385.0f;
            const auto strip = juce::Rectangle<float> (x - 12.0f, 252.0f, 24.0f, 214.0f)
                                   .translated ((float) -eqCard->getX(), (float) -eqCard->getY())
                                   .getSmallestIntegerContainer()
                                   .getIntersection (eqCard->getLocalBounds());
            if (! strip.isEmpty())
                eqCard->repaint (strip);
        }
    }
}

// Decides what becomes of a result that had to wait for the other delay label. An active readout
// with an empty overrideText on either fader discards it. If the other fader's active readout has
// an override text, the result keeps waiting. Otherwise it is shown and the queue emptied.
void CabView::stepPendingAlignText()
{
    if (pendingAlignText.isEmpty())
        return;

    auto* own = pendingAlignCab == 2 ? cab2DelayFader.get() : cab1DelayFader.get();
    auto* other = pendingAlignCab == 2 ? cab1DelayFader.get() : cab2DelayFader.get();

    if (own != nullptr && own->readoutActive && own->overrideText.isEmpty())
    {
        pendingAlignText.clear();
    }
    else if (other != nullptr && other->readoutActive)
    {
        if (other->overrideText.isEmpty())
            pendingAlignText.clear();
    }
    else
    {
        if (own != nullptr)
            own->showText (pendingAlignText);
        pendingAlignText.clear();
    }
}

void CabView::stepEqCardFade (juce::uint32 nowMs)
{
    if (eqCard == nullptr)
        return;

    for (auto& fader : eqCard->faders)
        fader->tick (nowMs);

    // The first tick has no earlier time to measure from, so it only stores the stamp. Until then
    // the zero also tells syncEqCardState() to set levels directly instead of fading them.
    if (eqCard->lastTickMs == 0)
    {
        eqCard->lastTickMs = nowMs;
        return;
    }

    // A full fade takes 250 ms. The elapsed time is capped at 100 ms, so one tick moves a level by
    // at most 0.4; a 16 ms tick moves it by 0.064.
    const auto step = juce::jmin (1.0f, (float) juce::jmin<juce::uint32> (millisecondsBetween (eqCard->lastTickMs, nowMs), 100) / 250.0f);
    eqCard->lastTickMs = nowMs;
    const auto oldEq = eqCard->eqLevel, oldUnmud = eqCard->unmudLevel;
    eqCard->eqLevel = moveTowards (oldEq, eqCard->eqOn ? 1.0f : 0.0f, step);
    eqCard->unmudLevel = moveTowards (oldUnmud, eqCard->unmudOn ? 1.0f : 0.0f, step);
    if (std::abs (eqCard->eqLevel - oldEq) > 0.0001f || std::abs (eqCard->unmudLevel - oldUnmud) > 0.0001f)
    {
        recolourEqCaptions();
        eqCard->repaint();
    }
}

void CabView::stepSelectorStatus (CabSelector& selector, juce::uint32 nowMs)
{
    if (selector.statusText.isEmpty())
        return;
    // The unsigned subtraction stays right when the millisecond counter wraps. Read as signed, a
    // start stamp slightly later than nowMs becomes a small negative number, which still falls in
    // step 0, and not a huge one that would clear the text.
    const auto elapsed = (juce::int32) (nowMs - selector.statusStartMs);
    if (elapsed >= 1200)
    {
        selector.statusText.clear();
        selector.statusStep = -1;
        selector.combo.repaint();
        return;
    }
    // The 1200 ms of a message divide into three steps of 400 ms, so 850 ms gives step 2. The
    // combo is repainted only when the step changes.
    const auto step = elapsed / 400;
    if (step != selector.statusStep)
    {
        selector.statusStep = step;
        selector.combo.repaint();
    }
}

void CabView::recolourEqCaptions()
{
    if (eqCard == nullptr)
        return;
    for (int i = 0; i < eqCard->captionLabels.size(); ++i)
    {
        const auto level = i == EqCard::unmudColumn ? eqCard->unmudLevel : eqCard->eqLevel;
        eqCard->captionLabels[i]->setColour (juce::Label::textColourId, captionColour (level));
    }
}

//==============================================================================
void CabView::animateLeds (bool immediate, float dt)
{
    const auto eqOn = eqIsOn() ? 1.0f : 0.0f;
    const auto unmudOn = unmudIsOn() ? 1.0f : 0.0f;

    // The switches take 80 ms for a full change and the lamps 250 ms. At a dt of 0.016 s the steps
    // are 0.2 and 0.064; immediate uses a step of 1, which reaches either end at once.
    const auto fast = immediate ? 1.0f : juce::jlimit (0.0f, 1.0f, dt / 0.08f);
    const auto slow = immediate ? 1.0f : juce::jlimit (0.0f, 1.0f, 4.0f * dt);

    const auto move = [] (float& level, float target, float step)
    {
        const auto old = level;
        level = moveTowards (level, target, step);
        return std::abs (level - old) > 0.0001f;
    };

    if (move (eqSwitchLevel, eqOn, fast))
        repaintAround (eqButton, 8);
    if (move (unmudSwitchLevel, unmudOn, fast))
        repaintAround (unmudButton, 8);

    const auto ledSquare = [this] (float left)
    {
        if (getHeight() < 166)
            return;
        const auto area = juce::Rectangle<float> (left, 166.0f, 76.0f, 76.0f).getSmallestIntegerContainer().getIntersection (getLocalBounds());
        if (! area.isEmpty())
            repaint (area);
    };
    // The left lamp begins 385 px left of the card's centre and the right one ends 385 px right of
    // it, hence the extra 76 px, the width of a lamp square.
    if (move (eqLedLevel, eqOn, slow))
        ledSquare (eqCardArea.getCentreX() - 385.0f);
    if (move (unmudLedLevel, unmudOn, slow))
        ledSquare (eqCardArea.getCentreX() + 385.0f - 76.0f);
}

void CabView::syncEqButton()
{
    const auto on = eqIsOn();
    if (eqButton.getToggleState() != on)
        eqButton.setToggleState (on, juce::dontSendNotification);
    repaintAround (eqButton, 24);
}

void CabView::syncEqCardState()
{
    if (eqCard == nullptr)
        return;
    const auto eqOn = eqIsOn();
    const auto unmudOn = unmudIsOn();
    // Before the first fade tick the levels jump to their targets, so a new card opens in its true
    // state. Afterwards only the on flags change here, and stepEqCardFade() moves the levels.
    const auto neverFaded = eqCard->lastTickMs == 0;

    eqCard->eqOn = eqOn;
    if (neverFaded)
        eqCard->eqLevel = eqOn ? 1.0f : 0.0f;
    recolourEqCaptions();

    const auto unmudFlipped = eqCard->unmudOn != unmudOn;
    eqCard->unmudOn = unmudOn;
    if (neverFaded)
        eqCard->unmudLevel = unmudOn ? 1.0f : 0.0f;
    // The recolouring above ran before unmudLevel was set, so the UNMUD caption needs a second
    // pass.
    if (neverFaded || unmudFlipped)
        recolourEqCaptions();
    eqCard->repaint();
}

void CabView::syncBlendSlider()
{
    const auto on1 = rawIsOn (cab1OnValue);
    const auto on2 = rawIsOn (cab2OnValue);
    const auto* blendValue = processor.apvtsRef->getRawParameterValue ("cabBlend");
    const auto blend = blendValue != nullptr ? blendValue->load() : 0.5f;
    // With both cabs on the slider shows the blend parameter. With only cab 1 on it goes to 0,
    // with only cab 2 on to 1, and with neither to the middle.
    const auto value = on1 && on2 ? blend : on1 ? 0.0f : on2 ? 1.0f : 0.5f;

    blendSlider.setValue (value, juce::dontSendNotification);
    // dontSendNotification also suppresses this callback, so it is called by hand to let whatever
    // depends on the slider follow the new value.
    if (blendSlider.onValueChange)
        blendSlider.onValueChange();
    blendSlider.setEnabled (on1 && on2);
}

//==============================================================================
void CabView::randomise()
{
    const auto nowMs = now();
    randoButton.pressStampMs = nowMs;
    randoButton.repaint();
    pendingAlignText.clear();

    if (cab1Selector == nullptr || cab2Selector == nullptr)
        return;
    auto& libraries = processor.userCabs;
    // No cab is picked unless both progress values are below 0. The button press has already been
    // stamped, so the click still gets its visible response.
    if (libraries.progress[0].load() >= 0.0f || libraries.progress[1].load() >= 0.0f)
        return;

    // Both states are captured before either pick is applied, so changing cab 1 can't alter what
    // is known about cab 2. Indices are 1-based in user and factory mode alike.
    struct CabState
    {
        CabSelector* selector;
        bool userMode;
        int count;
        int current;
    };
    const auto stateOf = [&] (CabSelector& selector)
    {
        const auto index = (size_t) (selector.cabNumber - 1);
        const auto active = libraries.activeIndex[index].load();
        CabState state { &selector, active > 0, 0, 1 };
        if (state.userMode)
        {
            state.count = libraries.banks[index].getNames().size();
            state.current = active;
        }
        else
        {
            state.count = factoryCabCount();
            const auto* raw = processor.apvtsRef->getRawParameterValue (selector.parameterID);
            // The parameter is rounded and held within 1 to the factory count, so a raw value of 0
            // reads as cab 1.
            const auto value = raw != nullptr ? juce::jmin (juce::roundToInt (raw->load()), factoryCabCount()) : 1;
            state.current = value < 1 ? 1 : value;
        }
        return state;
    };
    const auto cab1 = stateOf (*cab1Selector);
    const auto cab2 = stateOf (*cab2Selector);

    const auto pick1 = pickRandomCabIndex (cab1.count, cab1.current, -1);
    const auto chosen1 = pick1.value_or (cab1.current);

    // Keeps cab 2 off the cab just chosen for cab 1 where it can. Two factory cabs share one
    // numbering, so the index serves directly. Two user banks are numbered separately, so the file
    // path is looked up: found at position 3 it excludes index 4, and not found (-1) gives 0,
    // which excludes nothing. With one user and one factory cab there is nothing to compare.
    int exclude2 = -1;
    if (! cab1.userMode && ! cab2.userMode)
    {
        exclude2 = chosen1;
    }
    else if (cab1.userMode && cab2.userMode)
    {
        const auto paths1 = libraries.banks[(size_t) cab1.selector->cabNumber - 1].getPaths();
        const auto paths2 = libraries.banks[(size_t) cab2.selector->cabNumber - 1].getPaths();
        const auto path = paths1[chosen1 - 1];
        exclude2 = path.isEmpty() ? 0 : paths2.indexOf (path) + 1;
    }

    // If only two factory cabs exist and both selectors are on 1, cab 1 gets 2 and cab 2 then gets
    // 2 as well, because leaving its current cab outranks differing from cab 1.
    const auto pick2 = pickRandomCabIndex (cab2.count, cab2.current, exclude2);

    const auto apply = [&] (const CabState& cab, const std::optional<int>& pick)
    {
        if (! pick.has_value() || *pick == cab.current)
            return false;
        if (cab.userMode)
        {
            libraries.selectUserIR (cab.selector->cabNumber, *pick);
            cab.selector->refreshItems();
        }
        else
        {
            cab.selector->selectFactoryCab (*pick);
        }
        return true;
    };
    const auto changed1 = apply (cab1, pick1);
    const auto changed2 = apply (cab2, pick2);

    if (changed1)
    {
        cab1Selector->flashStartMs = nowMs;
        cab1Selector->repaint();
    }
    if (changed2)
    {
        cab2Selector->flashStartMs = nowMs;
        cab2Selector->repaint();
    }

    // Called even when neither cab changed, but not after the early returns above.
    if (onRandomised)
        onRandomised (0, 0);
}

void CabView::align()
{
    alignButton.pressStampMs = now();
    alignButton.repaint();
    if (onAlign)
        onAlign();
}

void CabView::fadeBack (ValueLabelFader* fader, juce::uint32 nowMs)
{
    if (fader != nullptr && fader->getLabel() != nullptr)
        fader->fadeBackText (nowMs);
}

// Only one delay label should carry a result at a time. While the other fader still has an active
// readout the text is queued, and stepPendingAlignText() settles it on a later tick.
void CabView::showOnDelayLabel (const juce::String& text, ValueLabelFader* target, ValueLabelFader* other, int cab)
{
    if (other != nullptr && other->readoutActive)
    {
        pendingAlignText = text;
        pendingAlignCab = cab;
    }
    else if (target != nullptr)
    {
        target->showText (text);
    }
}

void CabView::showAlignResult (float cab1DelayMs, float cab2DelayMs)
{
    wakeTicks();
    const auto nowMs = now();
    const auto t1 = delayText (cab1DelayMs);
    const auto t2 = delayText (cab2DelayMs);

    // The test is made on the formatted text, so a delay counts as zero exactly when it would be
    // displayed as zero: 0.0004 ms is skipped, while 0.25 ms shows "+0.250 ms". Cab 1 is looked at
    // first, and if it has a delay the value for cab 2 is not shown.
    if (t1 != "0.000")
    {
        fadeBack (cab2DelayFader.get(), nowMs);
        pendingAlignText.clear();
        showOnDelayLabel ("+" + t1 + " ms", cab1DelayFader.get(), cab2DelayFader.get(), 1);
        return;
    }

    fadeBack (cab1DelayFader.get(), nowMs);
    if (t2 != "0.000")
    {
        pendingAlignText.clear();
        showOnDelayLabel ("+" + t2 + " ms", cab2DelayFader.get(), cab1DelayFader.get(), 2);
    }
    else
    {
        fadeBack (cab2DelayFader.get(), nowMs);
        pendingAlignText.clear();
    }
}

void CabView::showDelayReadout (int cab, const juce::String& text)
{
    wakeTicks();
    if (auto* fader = cab == 2 ? cab2DelayFader.get() : cab1DelayFader.get())
        fader->showText (text);
}

// Starts or replaces the message under a selector; any number other than 2 means cab 1. The timer
// is woken because stepSelectorStatus() needs ticks to advance the text and remove it after 1200
// ms.
void CabView::setSelectorStatus (int cab, const juce::String& text)
{
    wakeTicks();
    auto* selector = cab == 2 ? cab2Selector.get() : cab1Selector.get();
    if (selector == nullptr)
        return;
    selector->statusText = text;
    selector->statusStartMs = now();
    selector->statusStep = -1;
    if (text.isNotEmpty())
    {
        selector->statusStep = 0;
        selector->combo.repaint();
    }
}
} // namespace vik
