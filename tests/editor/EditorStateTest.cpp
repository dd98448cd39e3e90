/*
 * Checks that what the editor shows stays in step with the processor's two preset slots: the
 * preset name and its unsaved mark, the active slot, the bypass veil and the shortcut switch. A
 * typical test changes the processor, calls settle() to run the pending updates by hand and then
 * reads the editor. Processor and editor share one clock, so the short time after a slot switch in
 * which parameter changes are ignored can be stepped through exactly. The remaining tests cover
 * the shortcut preference file and the rounding of knob texts.
 */
#include "EditorTestSupport.h"

#include "irlibrary/IRTestFiles.h"
#include "ui/ShortcutPreference.h"

namespace
{
using tonvik::test::EditorFixture;

/** Both clocks under the test's control, well away from zero. */
class EditorState : public EditorFixture
{
protected:
    EditorState()
    {
        // The processor exists from the start and gets the clock here; an editor can get it only
        // after it has been opened, in openWithClock.
        processor->millisecondClock = [this] { return now; };
    }

    TonvikAudioProcessorEditor& openWithClock()
    {
        auto& e = open();
        // The editor's constructor has already run by now, without this clock.
        e.millisecondClock = [this] { return now; };
        return e;
    }

    void toggle (const juce::String& id)
    {
        auto& p = parameter (id);
        // Above 0.5 becomes 0 and the rest becomes 1, so two calls bring a switch back to where it
        // was.
        p.setValueNotifyingHost (p.getValue() > 0.5f ? 0.0f : 1.0f);
    }

    // The outer spaces belong to the button text: a clean slot reads " Default " and a changed one
    // " Default * ".
    juce::String shownName() const { return editor->presetNameButton.getButtonText(); }

    juce::uint32 now = 5'000'000;
};
} // namespace

TEST_F (EditorState, OpensWithTheProcessorsSlotNamesAndFlags)
{
    {
        const juce::ScopedLock sl (processor->stateLock);
        processor->presetPath[0] = "Factory/Chug Life";
        processor->presetPath[1] = "User/Live/Crunch";
    }
    auto& e = openWithClock();
    EXPECT_TRUE (e.slotAButton.isActive());
    EXPECT_FALSE (e.slotBButton.isActive());
    EXPECT_EQ (e.slotPresetPath[0], "Factory/Chug Life");
    EXPECT_EQ (e.slotPresetPath[1], "User/Live/Crunch");
    // Only the last part of the path is shown, so "Factory/Chug Life" gives " Chug Life ".
    EXPECT_EQ (shownName(), " Chug Life ");
    EXPECT_TRUE (e.slotHasBaseline[0].load());
    EXPECT_FALSE (e.bypassOverlay.isVisible());
    EXPECT_FALSE (e.bypassButton.getToggleState());
    EXPECT_TRUE (e.shortcutButton.getToggleState()) << "shortcuts default to on";
    close();

    // Done while no editor exists, so the next one has to pick up slot and bypass as it opens.
    processor->selectSlotB();
    setPlain ("bypassOn", 1.0f);
    auto& reopened = openWithClock();
    EXPECT_FALSE (reopened.slotAButton.isActive());
    EXPECT_TRUE (reopened.slotBButton.isActive());
    EXPECT_EQ (shownName(), " Crunch ");
    EXPECT_TRUE (reopened.bypassOverlay.isVisible()) << "veil at once, without a fade";
    // No messages have been pumped since opening, so the overlay must start at its final opacity.
    EXPECT_NEAR (reopened.bypassOverlay.getAlpha(), 0.8f, 0.01f);
    EXPECT_TRUE (reopened.bypassButton.getToggleState());
}

TEST_F (EditorState, EmptySlotNamesGetTheDefaultChoiceAndAreWrittenBack)
{
    {
        const juce::ScopedLock sl (processor->stateLock);
        // Blank but not empty: a name made of spaces must be replaced too.
        processor->presetPath[1] = "  ";
    }
    auto& e = openWithClock();
    EXPECT_EQ (e.slotPresetPath[0], "Factory/Default");
    EXPECT_EQ (e.slotPresetPath[1], "Factory/Default");
    const juce::ScopedLock sl (processor->stateLock);
    EXPECT_EQ (processor->presetPath[0], "Factory/Default");
    EXPECT_EQ (processor->presetPath[1], "Factory/Default");
}

TEST_F (EditorState, UnsavedMarkFollowsEachEditAndItsUndo)
{
    openWithClock();
    ASSERT_EQ (shownName(), " Default ");

    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool dirty;
    };
    // getValue is normalised to 0..1, so it is turned into the plain index, shifted by one step,
    // and normalised again in setPlain.
    const auto nudgeCab2 = [this] (float by) { setPlain ("cab2Index", parameter ("cab2Index").convertFrom0to1 (parameter ("cab2Index").getValue()) + by); };
    // Each step builds on the state the earlier ones left. Bypass is switched while push is still
    // at 30, so the mark shown there comes from push; it clears when push returns to 0 although
    // bypass stays on.
    const Step steps[] {
        { "cab 2 switched", [this] { toggle ("cab2On"); }, true },
        { "cab 2 switched back", [this] { toggle ("cab2On"); }, false },
        { "cab 2 index up", [&] { nudgeCab2 (1.0f); }, true },
        { "cab 2 index back", [&] { nudgeCab2 (-1.0f); }, false },
        { "push moved", [this] { setPlain ("push", 30.0f); }, true },
        { "bypass does not count", [this] { setPlain ("bypassOn", 1.0f); }, true },
        { "push back", [this] { setPlain ("push", 0.0f); }, false },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        settle();
        EXPECT_EQ (processor->slotDirty[0].load(), step.dirty);
        EXPECT_EQ (shownName(), step.dirty ? " Default * " : " Default ");
    }
}

TEST_F (EditorState, UnsavedMarkShowsForAUserIrPickAndClearsAfterAPresetLoad)
{
    tonvik::test::ScratchFolder scratch;
    const auto ir = tonvik::test::makeWav (48000, 1, 480, 16);
    const auto first = scratch.write ("lib/a.wav", ir);
    scratch.write ("lib/b.wav", ir);
    processor->userCabs.importFiles (1, { first });
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    // The import runs as jobs off this thread; this waits for up to 20 seconds until none are
    // left.
    while (processor->userCabs.getNumJobs() > 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
    // No message loop runs at this point, so the timer and the async update are called by hand to
    // bring the import into activeIndex.
    processor->timerCallback();
    processor->handleAsyncUpdate();
    // A user IR is already in use before the editor opens, so the later pick is a move from one
    // user IR to another.
    ASSERT_EQ (processor->userCabs.activeIndex[0].load(), 1);

    openWithClock();
    ASSERT_EQ (shownName(), " Default ");

    // No parameter changes: only the processor's change message can show this one.
    processor->userCabs.selectUserIR (1, 2);
    settle();
    ASSERT_TRUE (processor->slotDirty[0].load());
    EXPECT_EQ (shownName(), " Default * ");

    {
        // Load and baseline happen under one hold of the lock, so nobody taking it can see the new
        // values against the old baseline.
        const juce::ScopedLock sl (processor->stateLock);
        ASSERT_TRUE (processor->presetManager->loadPresetFile (processor->presetManager->resolvePresetFile ("Factory/Chug Life")));
        processor->captureBaseline (0);
    }
    settle();
    EXPECT_FALSE (processor->slotDirty[0].load());
    // The name stays Default because the file went straight through the preset manager and no slot
    // path was written; only the mark goes.
    EXPECT_EQ (shownName(), " Default ");
}

TEST_F (EditorState, HostRestoreThatSwitchesSlotIsShownAtOnce)
{
    juce::MemoryBlock saved;
    {
        // A separate processor makes the state and is destroyed with this block, so only the saved
        // bytes carry over.
        TonvikAudioProcessor donor;
        donor.selectSlotB();
        std::vector<float> baseline;
        // Slot B's own baseline is read and handed back, so setSlotInfo renames the slot without
        // inventing baseline values.
        donor.getSlotBaseline (1, baseline);
        donor.setSlotInfo (1, "User/X", false, true, baseline);
        // Differs from the switched-on state the editor opens with, so a restored value can be
        // told apart from the default.
        donor.uiShortcutsEnabled.store (0);
        donor.getStateInformation (saved);
    }

    auto& e = openWithClock();
    ASSERT_TRUE (e.slotAButton.isActive());
    ASSERT_TRUE (e.shortcutButton.getToggleState());

    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    settle();

    EXPECT_FALSE (e.slotAButton.isActive());
    EXPECT_TRUE (e.slotBButton.isActive());
    EXPECT_EQ (e.slotPresetPath[1], "User/X");
    EXPECT_EQ (shownName(), " X ");
    EXPECT_FALSE (e.shortcutButton.getToggleState()) << "the restored shortcut switch";
    EXPECT_EQ (e.slotHasBaseline[1].load(), processor->slotHasBaseline[1].load());
}

TEST_F (EditorState, OpeningCapturesABaselineForTheActiveSlotOnly)
{
    // B without a baseline; A's live values differ from B's defaults.
    processor->selectSlotB();
    processor->selectSlotA();
    {
        const juce::ScopedLock sl (processor->stateLock);
        processor->slotHasBaseline[1].store (false);
    }
    // Changes slot A only. Had B's baseline been taken from A's values, B would show as changed
    // after the switch.
    setPlain ("outputGain", 6.0f);

    auto& e = openWithClock();
    EXPECT_TRUE (processor->slotHasBaseline[0].load());
    EXPECT_FALSE (processor->slotHasBaseline[1].load()) << "B stays untracked while inactive";
    EXPECT_FALSE (e.slotHasBaseline[1].load());

    now += 1000;
    e.buttonClicked (&e.slotBButton);
    // A full second puts the update well past the 60 ms in which changes are ignored after a
    // switch.
    now += 1000;
    settle();
    EXPECT_TRUE (processor->slotHasBaseline[1].load());
    EXPECT_FALSE (processor->slotDirty[1].load());
    EXPECT_EQ (shownName(), " Default ") << "B's own values, no mark";
}

TEST_F (EditorState, ChangesRightAfterASlotSwitchAreNotMirrored)
{
    auto& e = openWithClock();
    e.buttonClicked (&e.slotBButton);
    settle();
    // Drops whatever the switch itself left pending, so the flag answers only for the calls below.
    e.presetLabelRefreshPending.store (false);

    now += 30;
    e.parameterChanged ("push", 0.5f);
    EXPECT_FALSE (e.presetLabelRefreshPending.load()) << "inside the 60 ms window";
    // 30 + 40 = 70 ms after the switch, past the 60 ms limit.
    now += 40;
    e.parameterChanged ("push", 0.5f);
    EXPECT_TRUE (e.presetLabelRefreshPending.load());
    e.presetLabelRefreshPending.store (false);
    e.parameterChanged ("bypassOn", 1.0f);
    EXPECT_FALSE (e.presetLabelRefreshPending.load()) << "bypass never marks";
}

TEST_F (EditorState, IgnoreWindowSurvivesTheCounterWrap)
{
    // The window's end overflows 32 bits: 4294967265 + 60 - 4294967296 = 29. A plain "now < end"
    // would fail at 4294967285, the first time tried below, and end the window too soon. Slot A is
    // already active, yet clicking it starts the window all the same.
    now = 0xffffffffu - 30;
    auto& e = openWithClock();
    e.buttonClicked (&e.slotAButton); // window until 30 ms after now, past the wrap
    settle();
    e.presetLabelRefreshPending.store (false);

    now = 0xffffffffu - 10;
    e.parameterChanged ("push", 0.5f);
    EXPECT_FALSE (e.presetLabelRefreshPending.load()) << "still inside, just before the wrap";
    now = 5;
    e.parameterChanged ("push", 0.5f);
    EXPECT_FALSE (e.presetLabelRefreshPending.load()) << "still inside, just after the wrap";
    // 11 ms after the window's end at 29.
    now = 40;
    e.parameterChanged ("push", 0.5f);
    EXPECT_TRUE (e.presetLabelRefreshPending.load()) << "window over";
    EXPECT_EQ (e.dirtyIgnoreUntilMs.load(), 0u) << "a passed stamp is cleared";
}

TEST_F (EditorState, ShortcutPreferenceFileIsReadFromTheConfigFolder)
{
    const auto file = zlmUiShortcuts::getPreferenceFile ("tonvik");
    EXPECT_EQ (file.getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Zelmora"));
    EXPECT_TRUE (file.getFullPathName().contains ("/.config/Zelmora/"));

    struct Case
    {
        const char* bytes;
        int start;
        int expected;
    };
    // Bit 0 is the switch, and an accepted file also sets bit 1: "1\n" over 0 gives 3 and "0\n"
    // over 1 gives 2. Other contents leave the start value alone, so "10\n" over 1 stays 1, and a
    // missing or different line ending is not accepted.
    const Case cases[] { { "1\n", 0, 3 }, { "0\n", 1, 2 }, { "1", 0, 0 }, { "1\r\n", 0, 0 }, { "10\n", 1, 1 }, { "", 1, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bytes).replace ("\n", "\\n").replace ("\r", "\\r"));
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (c.bytes, strlen (c.bytes)));
        // Set before opening, because the file is read as the editor opens.
        processor->uiShortcutsEnabled.store (c.start);
        auto& e = openWithClock();
        EXPECT_EQ (processor->uiShortcutsEnabled.load(), c.expected);
        EXPECT_EQ (e.shortcutButton.getToggleState(), (c.expected & 1) != 0);
        // The next case needs a new editor to read the file again.
        close();
    }
    file.deleteFile();
    processor->uiShortcutsEnabled.store (1);
    openWithClock();
    EXPECT_EQ (processor->uiShortcutsEnabled.load(), 1) << "no file, no change";
}

TEST_F (EditorState, KnobTextsAreRoundedWithoutNegativeZero)
{
    auto& e = openWithClock();
    struct Case
    {
        juce::Slider* knob;
        double value;
        const char* text;
    };
    // The output knob shows two decimals, so -0.004 rounds to zero and must lose its sign. The
    // other two round to whole percents: 49.6 gives 50% and 49.4 gives 49%.
    const Case cases[] {
        { &e.outputKnob, -0.004, "0.00" }, { &e.outputKnob, 0.004, "0.00" }, { &e.outputKnob, 3.456, "3.46" },
        { &e.outputKnob, -12.5, "-12.50" }, { &e.pushKnob, 49.6, "50%" }, { &e.pushKnob, 49.4, "49%" },
        { &e.sizeKnob, 100.0, "100%" }, { &e.sizeKnob, 0.2, "0%" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        // Asks for the text directly, so neither the knob nor its parameter moves.
        EXPECT_EQ (c.knob->getTextFromValue (c.value), c.text);
    }
}
