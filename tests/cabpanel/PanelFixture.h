/*
 * Supplies the bench shared by the panel tests: a processor with its view, access to private
 * members, gesture counts, synthetic mouse input and user libraries. The view's own timer is
 * stopped, so a test changes parameters or card state and then advances clockMs and the timer
 * callback together through tickFor or tickOnce. Mouse calls a component's handlers directly,
 * without JUCE's hit testing or event dispatch. GestureCounter listens to the processor and files
 * its counts under parameter IDs.
 */
#pragma once

#include "cabpanel/CabView.h"
#include "cabpanel/EqCard.h"
#include "plugin/TonvikAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace vik
{
/** Reaches the panel's private members for tests. */
struct CabViewTestAccess
{
    explicit CabViewTestAccess (CabView& v) : view (v) {}
    // Held by reference, so the access object must not outlive the view.
    CabView& view;

    CabView::EqCard& eqCard() { return *view.eqCard; }
    juce::TextButton& eqButton() { return view.eqButton; }
    juce::TextButton& unmudButton() { return view.unmudButton; }
    CabIconButton& randoButton() { return view.randoButton; }
    CabIconButton& alignButton() { return view.alignButton; }
    // A cab number other than 2 means cab 1, here and in the other per-cab accessors.
    CabSelector& selector (int cab) { return cab == 2 ? *view.cab2Selector : *view.cab1Selector; }
    InteractiveSlider& volKnob (int cab) { return cab == 2 ? view.cab2VolKnob : view.cab1VolKnob; }
    InteractiveSlider& delayKnob (int cab) { return cab == 2 ? view.cab2DelayKnob : view.cab1DelayKnob; }
    InteractiveSlider& blendSlider() { return view.blendSlider; }
    InteractiveSlider& roomSlider() { return view.roomSlider; }
    CabView::BlendValueLabel& blendLabel() { return *view.blendLabel; }
    juce::Label& roomLabel() { return view.roomLabel; }
    ValueLabelFader& delayFader (int cab) { return cab == 2 ? *view.cab2DelayFader : *view.cab1DelayFader; }
    // Returned as a mutable reference so that a test can plant a text.
    juce::String& pendingAlignText() { return view.pendingAlignText; }
    // Refers to the view's live image; a test that compares renders has to copy it first.
    const juce::Image& background() { return view.backgroundImage; }
    void renderBackground() { view.renderBackground(); }
    float meterShownDb() const { return view.meterShownDb; }
    float meterHeldDb() const { return view.meterHeldDb; }
    float eqSwitchLevel() const { return view.eqSwitchLevel; }
    float eqLedLevel() const { return view.eqLedLevel; }
    float unmudSwitchLevel() const { return view.unmudSwitchLevel; }
    float unmudLedLevel() const { return view.unmudLedLevel; }
    // Writes the levels without a tick, so a painting test gets an end state at once.
    void setLevels (float eqSwitch, float eqLed, float unmudSwitch, float unmudLed)
    {
        view.eqSwitchLevel = eqSwitch;
        view.eqLedLevel = eqLed;
        view.unmudSwitchLevel = unmudSwitch;
        view.unmudLedLevel = unmudLed;
    }
};
} // namespace vik

namespace tonvik::test
{
/** Counts the host gestures of each parameter. */
struct GestureCounter : juce::AudioProcessorListener
{
    // The listener is registered for the counter's whole lifetime, so the processor must outlive
    // it.
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureCounter() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[nameOf (index)]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[nameOf (index)]; }

    juce::String nameOf (int index) const
    {
        // An index out of range yields null from the JUCE array, and the cast then fails as it
        // does for a parameter without an ID; both are counted under an empty name.
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return p->paramID;
        return {};
    }
    int openGestures() const
    {
        int open = 0;
        // Sums begins minus ends: two begins and one end leave 1 open. The lookup uses count and
        // at because operator[] would insert an entry and can't be used in a const method.
        for (const auto& [id, n] : begins)
            open += n - (ends.count (id) != 0 ? ends.at (id) : 0);
        return open;
    }

    juce::AudioProcessor& processor;
    std::map<juce::String, int> begins, ends;
};

/** A processor and its cab panel at 992 x 576, on a clock the test moves. */
struct PanelFixture : ::testing::Test
{
    PanelFixture()
    {
        view = std::make_unique<vik::CabView> (processor);
        // The clock reads clockMs through this fixture, so advancing that member is what moves the
        // view's time.
        view->setMillisecondClock ([this] { return clockMs; });
        view->setBounds (0, 0, 992, 576);
        view->stopTimer(); // the test drives the ticks
    }

    // Releases the view while the processor it was built on is still alive.
    ~PanelFixture() override { view.reset(); }

    vik::CabViewTestAccess access() { return vik::CabViewTestAccess (*view); }

    // Takes the value in the parameter's own units and normalises it for the host-notifying
    // setter. The id must name an existing parameter.
    void setParameter (const juce::String& id, float raw)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (raw));
    }
    float raw (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    /** Advances the clock by `ms` in 16 ms ticks. */
    void tickFor (juce::uint32 ms)
    {
        // Rounds up to whole ticks: 40 ms runs at t = 0, 16 and 32 and moves the clock by 48. Zero
        // does nothing.
        for (juce::uint32 t = 0; t < ms; t += 16)
        {
            clockMs += 16;
            view->timerCallback();
        }
    }
    // Makes a single callback however large the step is, unlike tickFor.
    void tickOnce (juce::uint32 ms = 16)
    {
        clockMs += ms;
        view->timerCallback();
    }

    // Declared ahead of the view, whose clock reads it, as is the processor the view is built on.
    juce::uint32 clockMs = 100000;
    TonvikAudioProcessor processor;
    std::unique_ptr<vik::CabView> view;
};

/** Mouse events sent straight to a component. */
struct Mouse
{
    explicit Mouse (juce::Component& c) : target (c) {}

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1, bool dragged = false) const
    {
        // Positions are in the target's own coordinates, and downAt is passed as the press
        // position from which JUCE works out drag distances.
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        return juce::MouseEvent (source, at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, juce::Time::getCurrentTime(),
                                 downAt, juce::Time::getCurrentTime(), clicks, dragged);
    }
    void down (juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        // Stored before the event is built, since event() reads it.
        downAt = at;
        current = at;
        moved = false;
        target.mouseDown (event (at, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
    }
    void dragBy (float dx, float dy, juce::ModifierKeys mods = {})
    {
        // Moves add up: two calls with dy = -20 end 40 pixels above the press.
        current += { dx, dy };
        moved = true;
        target.mouseDrag (event (current, mods.withFlags (juce::ModifierKeys::leftButtonModifier), 1, true));
    }
    void up (juce::ModifierKeys mods = {})
    {
        // Passing moved on keeps a release after dragBy from counting as a click.
        target.mouseUp (event (current, mods, 1, moved));
    }
    // Delivers only the double-click itself, with no press or release around it.
    void doubleClick (juce::Point<float> at)
    {
        downAt = at;
        current = at;
        target.mouseDoubleClick (event (at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 2));
    }

    juce::Component& target;
    juce::Point<float> downAt, current;
    bool moved = false;
};

inline juce::Point<float> centreOf (juce::Component& c)
{
    return c.getLocalBounds().getCentre().toFloat();
}

inline const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
inline const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };
inline const juce::ModifierKeys shiftAlt { juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier };
} // namespace tonvik::test

namespace tonvik::test
{
/** Gives cab 1 or 2 a user library of silent IRs with these names (paths "/irs/<name>.wav")
    and selects one of them (0: stays in factory mode). */
inline void installUserLibrary (TonvikAudioProcessor& processor, int cab, const juce::StringArray& names, int selected)
{
    auto& libraries = processor.userCabs;
    // Cabs are numbered from 1, the library arrays from 0.
    const auto c = cab - 1;
    CabCore::UserIRBank::IRList irs;
    juce::StringArray paths;
    for (const auto& name : names)
    {
        CabCore::UserIRBank::IR ir;
        ir.name = name;
        ir.path = "/irs/" + name + ".wav";
        ir.buffer.setSize (1, 64);
        // Resizing doesn't promise zeroed samples, so silence is set explicitly.
        ir.buffer.clear();
        ir.sampleRate = 48000.0;
        // The path has to be copied before the IR is moved into the list.
        paths.add (ir.path);
        irs.push_back (std::move (ir));
    }
    // Held until the end, so code taking the same lock sees paths, selection and bank change
    // together.
    const juce::ScopedLock sl (libraries.lock);
    libraries.loaded.cab[(size_t) c].paths = paths;
    libraries.loaded.cab[(size_t) c].selected = selected;
    // The bank goes out before the selection, so the announced index doesn't point past an older,
    // shorter list.
    libraries.banks[(size_t) c].publish (std::move (irs));
    libraries.publishSelection (c);
}
} // namespace tonvik::test
