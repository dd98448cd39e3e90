/*
 * Checks four things about InteractiveSlider: reading and writing its text, handing both
 * conversions to an attached parameter, the Alt, double-click and Shift gestures, and the opacity
 * of its readout over time. The text table is shared by two tests, one in the current locale and
 * one where the C library prints a decimal comma. Gesture tests hand built mouse events straight
 * to the knob's handlers and count what a parameter listener hears. The readout test replaces the
 * clock and the held-button query and runs the timer callback by hand, so it never waits for real
 * time.
 */
#include "ToolkitTestProcessor.h"
#include "ui/InteractiveSlider.h"

#include <gtest/gtest.h>

#include <clocale>

namespace
{
/** Switches LC_NUMERIC to de_DE.UTF-8 for its life, building the locale under HOME when the
    system has none; `active` is false when neither works. */
struct ScopedGermanNumbers
{
    ScopedGermanNumbers()
    {
        // A null locale only asks for the current name. The result is copied into a string because
        // a later setlocale may overwrite the buffer it points to.
        saved = std::setlocale (LC_NUMERIC, nullptr);
        active = std::setlocale (LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        if (! active)
        {
            const auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("locales");
            dir.createDirectory();
            juce::ChildProcess build;
            // A failed start or build needs no handling here: the second setlocale below then
            // fails too and `active` stays false.
            if (build.start (juce::StringArray { "localedef", "-i", "de_DE", "-f", "UTF-8",
                                                 dir.getChildFile ("de_DE.UTF-8").getFullPathName() }))
                build.waitForProcessToFinish (60000);
            ::setenv ("LOCPATH", dir.getFullPathName().toRawUTF8(), 1);
            // This try can find the freshly built locale through LOCPATH. The destructor puts back
            // LC_NUMERIC only, so LOCPATH stays set for the rest of the process.
            active = std::setlocale (LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        }
    }
    ~ScopedGermanNumbers() { std::setlocale (LC_NUMERIC, saved.c_str()); }
    std::string saved;
    bool active = false;
};

struct TextCase
{
    const char* text;
    double expected;
};

struct Setup
{
    const char* what;
    double lo, hi;
    bool percent, integer;
    const char* suffix;
};

// Leaves the slider at a fifth of its upper limit, for example 4.8 for -24..24, 0.2 for 0..1 and
// 40 for 0..200. No row of the table expects one of these as a parsed number, so falling back to
// the current value cannot be mistaken for a successful read.
void configure (InteractiveSlider& s, const Setup& setup)
{
    s.setRange (setup.lo, setup.hi);
    s.getProperties().set ("percentDisplay", setup.percent);
    s.getProperties().set ("integerDisplay", setup.integer);
    s.setTextValueSuffix (setup.suffix);
    s.setValue (0.2 * setup.hi, juce::dontSendNotification);
}

// `german` only marks the failure messages; the caller must have switched the locale already. The
// expectations are the same in both cases.
void checkTexts (bool german)
{
    const Setup plain { "-24..24", -24.0, 24.0, false, false, "" };
    const Setup percent { "0..1 percent", 0.0, 1.0, true, false, "" };
    const Setup percentInt { "0..1 percent integer", 0.0, 1.0, true, true, "" };
    const Setup wide { "0..200 percent", 0.0, 200.0, true, false, "" };
    const Setup db { "dB suffix", -24.0, 24.0, false, false, " dB" };

    // Holds a reference, so the setups above must outlive the table.
    struct Row { const Setup& setup; const char* text; double expected; };
    // Compared exactly with `expected` below, so no row can ask for a real result of -1.
    const double current = -1.0; // stands for "the current value"
    // Dot and comma both count as the decimal mark, but only one may appear. Readable numbers are
    // rounded to hundredths, so 0.005 becomes 0.01, and clamped, so 99 becomes 24. Percent text is
    // divided by 100 with or without its sign, and the integer display rounds first: 50.4 becomes
    // 50 and then 0.5. On the 0..200 range the percent flag changes nothing, so 50 stays 50.
    const Row rows[] = {
        { plain, "0.29", 0.29 },
        { plain, "0.57", 0.57 },
        { plain, "-23.99", -23.99 },
        { plain, "1,5", 1.5 },
        { plain, "1.5", 1.5 },
        { plain, " +2.25 ", 2.25 },
        { plain, "0.005", 0.01 },
        { plain, "99", 24.0 },
        { plain, "1.2.3", current },
        { plain, "1,2.3", current },
        { plain, "1 2", current },
        { plain, "+-1", current },
        { plain, "--1", current },
        { plain, "1e3", current },
        { plain, "abc", current },
        { plain, "inf", current },
        { plain, "", current },
        { plain, "-", current },
        { percent, "29%", 0.29 },
        { percent, "50 %", 0.5 },
        { percent, "57", 0.57 },
        { percentInt, "50.4", 0.5 },
        { wide, "50", 50.0 },
        { db, "-3.5 dB", -3.5 },
        { db, "-3,5 dB", -3.5 },
        { db, "-3.5dB", current }, // the suffix is matched as given
    };
    for (const auto& r : rows)
    {
        // A new slider for each row keeps one row's state from reaching the next.
        InteractiveSlider s;
        configure (s, r.setup);
        const auto expected = r.expected == current ? s.getValue() : r.expected;
        EXPECT_NEAR (s.getValueFromText (r.text), expected, 1e-12)
            << r.setup.what << ": \"" << r.text << "\"" << (german ? " (de_DE)" : "");
    }

    struct Shown { const Setup& setup; double value; const char* text; };
    // A value that rounds to zero loses its minus sign, so -0.001 shows as 0.00. Percent text
    // carries no sign of its own: 0.5 shows as 50.00, or 50 with the integer display.
    const Shown shown[] = {
        { plain, 1.5, "1.50" },
        { plain, -0.001, "0.00" },
        { percent, 0.5, "50.00" },
        { percentInt, 0.5, "50" },
        { wide, 0.5, "0.50" },
        { db, -3.0, "-3.00 dB" },
    };
    for (const auto& r : shown)
    {
        InteractiveSlider s;
        configure (s, r.setup);
        EXPECT_EQ (s.getTextFromValue (r.value), juce::String (r.text)) << r.setup.what << (german ? " (de_DE)" : "");
    }
}

TEST (InteractiveSlider, TextConversionsTable)
{
    checkTexts (false);
}

TEST (InteractiveSlider, TextConversionsIgnoreTheLocale)
{
    // Must live until checkTexts returns; its destructor gives later tests their old number format
    // back.
    ScopedGermanNumbers german;
    if (! german.active)
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    char buffer[16];
    // A successful setlocale alone would not prove that formatting changed. Without this check the
    // second run could quietly repeat the first one.
    std::snprintf (buffer, sizeof (buffer), "%.2f", 0.5);
    ASSERT_STREQ (buffer, "0,50"); // the locale is really active
    checkTexts (true);
}

// Catches conversions that truncate instead of rounding: in doubles 0.29 * 100 is slightly below
// 29, and cutting it off would give 0.28. Misses are counted, so a broken conversion gives one
// failure rather than thousands.
TEST (InteractiveSlider, EveryHundredthRoundTrips)
{
    InteractiveSlider s;
    s.setRange (-24.0, 24.0);
    int off = 0;
    for (int i = -2400; i <= 2400; ++i)
    {
        // Dividing a whole number each time avoids the error that adding 0.01 over and over would
        // build up.
        const auto v = i / 100.0;
        if (std::abs (s.getValueFromText (s.getTextFromValue (v)) - v) > 1e-9)
            ++off;
    }
    EXPECT_EQ (off, 0);
}

// The parameter's own text has one decimal, so "-3.0 dB" shows that its function is used; the
// slider's own format would give two decimals.
TEST (InteractiveSlider, AttachedConversionsUseTheParameterBothWays)
{
    tonvik::test::ToolkitTestProcessor p (0);
    auto* param = new juce::AudioParameterFloat (
        juce::ParameterID ("gain", 1), "Gain", juce::NormalisableRange<float> (-24.0f, 24.0f), 0.0f,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([] (float v, int) { return juce::String (v, 1) + " dB"; })
            .withValueFromStringFunction ([] (const juce::String& t) { return t.upToFirstOccurrenceOf (" ", false, false).getFloatValue(); }));
    // The processor takes ownership of the parameter. It is declared before the attachment, so the
    // parameter outlives it.
    p.addParameter (param);
    InteractiveSlider s;
    juce::SliderParameterAttachment attachment (*param, s);
    EXPECT_EQ (s.getTextFromValue (-3.0), "-3.0 dB");
    // The tolerance is wider than in the table because the value passes through the parameter's
    // floats.
    EXPECT_NEAR (s.getValueFromText ("-3.0 dB"), -3.0, 1e-6);
}

//==============================================================================
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++changes; }
    // Begins and ends are counted apart, so a gesture left open shows up as unequal numbers.
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    int begins = 0, ends = 0, changes = 0;
};

// Positions are relative to `c`, which is both the target and the origin of the event. `downAt`
// stays at the press point during a drag, so the distance moved can be worked out. Event time and
// press time are equal, so the press has no length.
juce::MouseEvent event (juce::Component& c, juce::Point<float> pos, juce::Point<float> downAt, juce::ModifierKeys mods,
                        int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, downAt, now, clicks, dragged);
}

// Members are destroyed in reverse order: the attachment goes before the knob it listens to, and
// the processor, which owns the parameter, goes last.
struct AttachedKnob : ::testing::Test
{
    tonvik::test::ToolkitTestProcessor processor { 0 };
    juce::AudioParameterFloat* param = nullptr;
    InteractiveSlider knob;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    GestureCounter gestures;

    void SetUp() override
    {
        // The default of 0.5 is the reset target. The knob is then moved to 0.2, so a reset is
        // visible as a change.
        param = new juce::AudioParameterFloat (juce::ParameterID ("push", 1), "Push", 0.0f, 1.0f, 0.5f);
        processor.addParameter (param);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setBounds (0, 0, 60, 60);
        attachment = std::make_unique<juce::SliderParameterAttachment> (*param, knob);
        param->addListener (&gestures);
        knob.setValue (0.2, juce::sendNotificationSync);
    }
    // The counter is destroyed before the processor and its parameter, so it has to be
    // unregistered here.
    void TearDown() override { param->removeListener (&gestures); }

    // Presses at the centre, moves up by `dragBy` pixels in four equal steps and releases: 40
    // gives moves to 10, 20, 30 and 40 pixels above the press. With zero no drag event is sent and
    // the release is marked as not dragged, which makes a plain click.
    void click (juce::ModifierKeys mods, float dragBy = 0.0f)
    {
        const juce::Point<float> at { 30.0f, 30.0f };
        const auto down = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        knob.mouseDown (event (knob, at, at, down));
        if (dragBy != 0.0f)
            for (int i = 1; i <= 4; ++i)
                knob.mouseDrag (event (knob, at.translated (0.0f, -dragBy * (float) i / 4.0f), at, down, 1, true));
        knob.mouseUp (event (knob, at.translated (0.0f, -dragBy), at, mods, 1, dragBy != 0.0f));
    }
};

TEST_F (AttachedKnob, AltClickResetsOnceAndAltDragDoesNotReset)
{
    // Clears what SetUp caused: its move from 0.5 to 0.2 has already reached the listener.
    gestures = {};
    click (juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (param->get(), 0.5f);
    EXPECT_EQ (gestures.changes, 1);
    EXPECT_EQ (gestures.begins, 2); // the press, then the one reset
    EXPECT_EQ (gestures.ends, 2);

    knob.setValue (0.2, juce::sendNotificationSync);
    gestures = {};
    click (juce::ModifierKeys::altModifier, 40.0f);
    // One step of the parameter is 0.01, so the result must lie more than a step away from the
    // default.
    EXPECT_GT (std::abs (param->get() - 0.5f), 0.01f);
    EXPECT_GT (param->get(), 0.2f);

    knob.setValue (0.2, juce::sendNotificationSync);
    click ({}); // a plain click leaves the value
    EXPECT_FLOAT_EQ (param->get(), 0.2f);
}

// The second press carries a click count of 2 and comes before the double-click call. Each gesture
// must also be closed, hence three ends for three begins.
TEST_F (AttachedKnob, DoubleClickResetsOnce)
{
    const juce::Point<float> at { 30.0f, 30.0f };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    knob.mouseDown (event (knob, at, at, left));
    knob.mouseUp (event (knob, at, at, {}));
    knob.mouseDown (event (knob, at, at, left, 2));
    knob.mouseDoubleClick (event (knob, at, at, left, 2));
    knob.mouseUp (event (knob, at, at, {}, 2));
    EXPECT_FLOAT_EQ (param->get(), 0.5f);
    EXPECT_EQ (gestures.begins, 3); // two presses and the reset
    EXPECT_EQ (gestures.ends, 3);
}

TEST_F (AttachedKnob, ShiftDragIsEightTimesFiner)
{
    // Both runs start at 0.2, so the most either can travel is 0.8.
    auto travel = [this] (juce::ModifierKeys mods) {
        knob.setValue (0.2, juce::sendNotificationSync);
        click (mods, 200.0f); // the parameter steps by 0.01
        return param->get() - 0.2f;
    };
    const auto coarse = travel ({});
    const auto fine = travel (juce::ModifierKeys::shiftModifier);
    // Stops before the division when the knob did not move at all.
    ASSERT_GT (coarse, 0.0f);
    // Steps of 0.01 make the ratio coarse: 0.80 / 0.10 is 8.0, while 0.80 / 0.11 is about 7.3 and
    // would fail.
    EXPECT_NEAR (coarse / fine, 8.0f, 0.5f);
}

TEST (InteractiveSlider, ReadoutTimesOnAnInjectedClock)
{
    InteractiveSlider s;
    s.setRange (0.0, 1.0);
    double now = 1000.0;
    bool held = true;
    s.clock = [&] { return now; };
    s.isPressHeld = [&] { return held; };
    const juce::Point<float> at { 5.0f, 5.0f };
    // Moves the clock first, then runs the callback, then reads the opacity, so each reading
    // reflects a tick at exactly `t` milliseconds.
    auto at_ = [&] (double t) { now = t; s.timerCallback(); return s.getReadoutAlpha(); };

    s.mouseDown (event (s, at, at, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (s.isTimerRunning());
    // The fade-in takes 50 ms, so 25 ms after the press it is half done.
    EXPECT_NEAR (at_ (1025.0), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ (at_ (1050.0), 1.0f);
    EXPECT_EQ (s.getTimerInterval(), 100); // held
    EXPECT_FLOAT_EQ (at_ (11000.0), 1.0f); // a 10 s press keeps it

    s.mouseUp (event (s, at, at, {}));
    held = false;
    // After the release the timer sleeps through the whole 2500 ms hold instead of polling.
    EXPECT_EQ (s.getTimerInterval(), 2500);
    EXPECT_FLOAT_EQ (at_ (11000.0 + 2400.0), 1.0f);
    // The tick came 2400 ms after the release, so just the remaining 100 ms are scheduled.
    EXPECT_EQ (s.getTimerInterval(), 100);
    EXPECT_FLOAT_EQ (at_ (11000.0 + 2500.0), 1.0f);
    // The fade-out lasts 250 ms after the hold: 125 ms in gives 0.5, and 250 ms in gives 0 and
    // stops the timer.
    EXPECT_NEAR (at_ (11000.0 + 2625.0), 0.5f, 1e-6f);
    EXPECT_EQ (s.getTimerInterval(), 16);
    EXPECT_FLOAT_EQ (at_ (11000.0 + 2750.0), 0.0f);
    EXPECT_FALSE (s.isTimerRunning());

    // A new press in the fade-out fades in again from the current opacity.
    s.mouseDown (event (s, at, at, juce::ModifierKeys::leftButtonModifier));
    held = true;
    EXPECT_FLOAT_EQ (at_ (now + 50.0), 1.0f);
    s.mouseUp (event (s, at, at, {}));
    held = false;
    // Only 1000 ms of the hold have passed, so the readout is still opaque. A fade that started
    // over from 0 would read 0 at the moment of the next press.
    now += 1000.0;
    s.mouseDown (event (s, at, at, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FLOAT_EQ (at_ (now), 1.0f);

    // A release that never arrives ends the interaction at the next tick.
    held = false;
    // Hold and fade count from this tick at the latest, so 2500 + 250 ms later the readout must be
    // gone.
    const auto lost = now + 100.0;
    at_ (lost);
    EXPECT_FLOAT_EQ (at_ (lost + 2500.0 + 250.0), 0.0f);
}
} // namespace
