/*
 * Presses the editor's buttons by calling their handlers and checks what the host is told, what
 * the buttons show, and how panels and overlays fade. Where a test sets a parameter from outside,
 * it calls handleAsyncUpdate by hand to bring the editor up to date. Panel fades run in real time
 * while messages are pumped; the flash and the bypass veil are stepped by tick, so a check can
 * fall in the middle of a fade.
 */
#include "EditorTestSupport.h"

namespace
{
using tonvik::test::EditorFixture;
using tonvik::test::pumpMessagesFor;

class EditorButtons : public EditorFixture {};

/** Records what a parameter reports to the host. */
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    // Registered for its own lifetime, so it must be destroyed before the parameter. As a local of
    // a test body it goes before the fixture tears down.
    explicit GestureLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureLog() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { events.add ("value"); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
    juce::StringArray events;
};

void clickSettingsToggle (TonvikAudioProcessorEditor& e)
{
    // A real click flips the state before onClick runs, so the state is set first. It is set
    // silently, because a notification could run the handler a second time.
    e.settingsToggleButton.setToggleState (! e.settingsToggleButton.getToggleState(), juce::dontSendNotification);
    e.settingsToggleButton.onClick();
}
} // namespace

TEST_F (EditorButtons, ClipButtonCyclesItsModeInOneGestureEach)
{
    auto& e = open();
    setPlain ("clipMode", 0.0f);
    // Brings the button up to date with the parameter at once. The log starts afterwards, so it
    // does not see the setup change.
    e.handleAsyncUpdate();
    GestureLog log (parameter ("clipMode"));

    struct Step
    {
        const char* text;
        int index;
    };
    // Covers the whole cycle, including the wrap from 2 back to 0.
    for (const auto& step : { Step { "SAFE", 1 }, Step { "AGGRO", 2 }, Step { "OFF", 0 } })
    {
        SCOPED_TRACE (step.text);
        log.events.clear();
        e.buttonClicked (&e.clipButton);
        EXPECT_EQ (log.events, juce::StringArray ({ "begin", "value", "end" }));
        EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter ("clipMode")).getIndex(), step.index);
        EXPECT_EQ (e.clipButton.getButtonText(), step.text);
        EXPECT_EQ ((int) e.clipButton.getProperties()["modeIndex"], step.index);
        // Compared as 64-bit integers, since 0xff4c4c4c does not fit a signed 32-bit int.
        EXPECT_EQ ((juce::int64) e.clipButton.getProperties()["hoverARGB"],
                   (juce::int64) (step.index == 0 ? 0xff4c4c4c : 0xffffffff));
    }
}

TEST_F (EditorButtons, ChannelModeButtonTogglesInOneGesture)
{
    auto& e = open();
    ASSERT_EQ (e.monoStereoButton.getButtonText(), "DUAL");
    GestureLog log (parameter ("monoStereoMode"));

    e.buttonClicked (&e.monoStereoButton);
    EXPECT_EQ (log.events, juce::StringArray ({ "begin", "value", "end" }));
    EXPECT_EQ (e.monoStereoButton.getButtonText(), "SUM");
    e.buttonClicked (&e.monoStereoButton);
    EXPECT_EQ (e.monoStereoButton.getButtonText(), "DUAL");
    EXPECT_TRUE (e.monoStereoButton.isEnabled());
}

TEST_F (EditorButtons, MonoInputDisablesTheChannelModeUntilStereoReturns)
{
    // Set before the editor opens, so the button's first state has to come from the layout it
    // finds.
    auto layout = processor->getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (processor->setBusesLayout (layout));
    auto& e = open();
    EXPECT_EQ (e.monoStereoButton.getButtonText(), "MONO");
    EXPECT_FALSE (e.monoStereoButton.isEnabled());
    EXPECT_EQ ((juce::int64) e.monoStereoButton.getProperties()["hoverARGB"], (juce::int64) 0x8c2d2d2d);

    // A host's new layout reaches the open editor by the processor's change message alone.
    for (const auto stereo : { true, false })
    {
        // The first pass goes from mono to stereo and the second back, so each one is a real
        // change.
        layout.inputBuses.getReference (0) = stereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
        ASSERT_TRUE (processor->setBusesLayout (layout));
        // Delivers the pending change message here and now, without running the message loop.
        processor->dispatchPendingMessages();
        EXPECT_EQ (e.monoStereoButton.getButtonText(), stereo ? "DUAL" : "MONO");
        EXPECT_EQ (e.monoStereoButton.isEnabled(), stereo);
    }
}

TEST_F (EditorButtons, SettingsPanelReopenedDuringItsFadeStaysOpen)
{
    auto& e = open();
    clickSettingsToggle (e);
    EXPECT_TRUE (e.settingsPanel.isVisible());
    EXPECT_EQ (e.settingsPanel.getAlpha(), 1.0f) << "shows at once";
    EXPECT_EQ (e.settingsToggleButton.getButtonText(), "-");

    clickSettingsToggle (e);
    // The panel counts as hidden as soon as it starts to close, so visibility alone does not tell
    // whether the fade is over.
    EXPECT_FALSE (e.settingsPanel.isVisible());
    EXPECT_EQ (e.settingsToggleButton.getButtonText(), "+");
    pumpMessagesFor (100);
    clickSettingsToggle (e);
    clickSettingsToggle (e);
    clickSettingsToggle (e); // three clicks within the fade: open
    // Long enough for a fade begun by an earlier click to end; a hide left over from it would show
    // by now.
    pumpMessagesFor (400);
    EXPECT_TRUE (e.settingsPanel.isVisible());
    EXPECT_EQ (e.settingsPanel.getAlpha(), 1.0f);
    EXPECT_EQ (e.settingsToggleButton.getButtonText(), "-");

    clickSettingsToggle (e);
    pumpMessagesFor (400); // the fade ran to its end
    clickSettingsToggle (e);
    EXPECT_TRUE (e.settingsPanel.isVisible());
    EXPECT_EQ (e.settingsPanel.getAlpha(), 1.0f) << "a later opening shows at once too";
}

TEST_F (EditorButtons, LogoPanelOpensClosesAndReopensDuringItsFade)
{
    auto& e = open();
    e.toggleLogoPanel();
    EXPECT_TRUE (e.logoPanel.isVisible());
    EXPECT_TRUE (e.panelClickAway.isVisible());
    EXPECT_EQ (e.getIndexOfChildComponent (&e.panelClickAway) + 1, e.getIndexOfChildComponent (&e.logoPanel))
        << "the click-away lies directly behind the panel";

    // The handler is called directly, so the event only has to be well formed, with the click-away
    // as both target and origin.
    e.panelClickAway.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f,
                                                  0.0f, 0.0f, 0.0f, 0.0f, &e.panelClickAway, &e.panelClickAway,
                                                  juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1,
                                                  false));
    EXPECT_FALSE (e.logoPanel.isVisible());
    // Still within the fade. The click-away is taken down only when a closing fade ends, and the
    // end of this one must not hide it after the reopening.
    pumpMessagesFor (100);
    e.toggleLogoPanel();
    pumpMessagesFor (400);
    EXPECT_TRUE (e.logoPanel.isVisible());
    EXPECT_EQ (e.logoPanel.getAlpha(), 1.0f);
    EXPECT_TRUE (e.panelClickAway.isVisible());

    e.toggleLogoPanel();
    pumpMessagesFor (400);
    EXPECT_FALSE (e.panelClickAway.isVisible()) << "hidden once the fade ended";
}

TEST_F (EditorButtons, ClickAwayDoesNothingWhileADialogIsOpen)
{
    auto& e = open();
    e.toggleLogoPanel();
    juce::Component host;
    e.addAndMakeVisible (host);
    // A bare component plays the dialog. It is a local that dies before the editor, so it is
    // reported closed and removed first.
    e.notifyModalOpened (&host);
    e.panelClickAway.onClick();
    EXPECT_TRUE (e.logoPanel.isVisible());
    e.notifyModalClosed (&host);
    e.removeChildComponent (&host);
}

TEST_F (EditorButtons, ClickedButtonsFlashInTheirOwnShapeButNotTheName)
{
    auto& e = open();
    // A click on the name must not even attach the overlay, which has no parent until the first
    // flash.
    e.buttonClicked (&e.presetNameButton);
    EXPECT_EQ (e.buttonFlashOverlay.getParentComponent(), nullptr);

    e.buttonClicked (&e.bypassButton);
    EXPECT_EQ (e.buttonFlashOverlay.getParentComponent(), &e);
    EXPECT_EQ (e.buttonFlashOverlay.getBounds(), e.bypassButton.getBounds());
    // At about 16.7 ms a tick, four ticks are 67 ms, and the thirty that follow are half a second,
    // enough for the overlay to hide itself.
    tick (e.buttonFlashOverlay, 4);
    EXPECT_NEAR (e.buttonFlashOverlay.getOpacity(), 0.4f, 0.01f);
    tick (e.buttonFlashOverlay, 30);
    EXPECT_FALSE (e.buttonFlashOverlay.isVisible());

    e.buttonClicked (&e.clipButton);
    EXPECT_EQ (e.buttonFlashOverlay.getParentComponent(), &e.settingsPanel) << "follows the button's parent";
}

TEST_F (EditorButtons, BypassVeilFadesFromWhereItIsAndHidesUnderDialogs)
{
    auto& e = open();
    const auto bypass = [&] (bool on)
    {
        setPlain ("bypassOn", on ? 1.0f : 0.0f);
        e.handleAsyncUpdate();
    };

    bypass (true);
    EXPECT_TRUE (e.bypassOverlay.isVisible());
    EXPECT_TRUE (e.bypassButton.getToggleState());
    tick (e.bypassOverlay, 6); // 100 ms into the 250 ms fade-in
    const auto reached = e.bypassOverlay.getOpacity();
    // The full level is 0.8, so a straight ramp would stand at 0.8 x 100 / 250 = 0.32 here; the
    // bounds leave room for a curve.
    EXPECT_GT (reached, 0.2f);
    EXPECT_LT (reached, 0.6f);

    bypass (false);
    // One tick after the turn, a fade restarted from the full level would lie above the level
    // reached, and a veil simply switched off would be at zero.
    tick (e.bypassOverlay, 1);
    EXPECT_LT (e.bypassOverlay.getOpacity(), reached) << "fades out from the alpha reached";
    EXPECT_GT (e.bypassOverlay.getOpacity(), 0.0f);
    tick (e.bypassOverlay, 5);
    const auto low = e.bypassOverlay.getOpacity();
    bypass (true);
    tick (e.bypassOverlay, 1);
    EXPECT_GT (e.bypassOverlay.getOpacity(), low) << "fades back in from there";
    tick (e.bypassOverlay, 40);
    EXPECT_NEAR (e.bypassOverlay.getOpacity(), 0.8f, 0.01f);
    // With the target reached nothing is left to animate, and the timer must not keep running.
    EXPECT_FALSE (e.bypassOverlay.isTimerRunning());

    juce::Component host;
    e.addAndMakeVisible (host);
    e.notifyModalOpened (&host);
    EXPECT_FALSE (e.bypassOverlay.isVisible()) << "hidden at once under a dialog";
    e.notifyModalClosed (&host);
    e.removeChildComponent (&host);
    EXPECT_TRUE (e.bypassOverlay.isVisible());
    tick (e.bypassOverlay, 20);
    EXPECT_NEAR (e.bypassOverlay.getOpacity(), 0.8f, 0.01f) << "back after the fade-in";
    // Lower in the child order means further back, so the logo toggle is drawn over the veil.
    EXPECT_LT (e.getIndexOfChildComponent (&e.bypassOverlay), e.getIndexOfChildComponent (&e.logoPanelToggle));
}

TEST_F (EditorButtons, ShortcutButtonSwitchesAndWritesThePreference)
{
    auto& e = open();
    // The steps below assume that shortcuts start switched on.
    ASSERT_TRUE (e.shortcutButton.getToggleState());
    e.buttonClicked (&e.shortcutButton);
    // A click leaves 2 for off and 3 for on. Both are non-zero, so the value must not be tested as
    // a plain true or false.
    EXPECT_EQ (processor->uiShortcutsEnabled.load(), 2);
    EXPECT_FALSE (e.shortcutButton.getToggleState());
    EXPECT_EQ ((juce::int64) e.shortcutButton.getProperties()["hoverARGB"], (juce::int64) 0xff4c4c4c);
    EXPECT_EQ (zlmUiShortcuts::getPreferenceFile ("tonvik").loadFileAsString(), "0\n");
    e.buttonClicked (&e.shortcutButton);
    EXPECT_EQ (processor->uiShortcutsEnabled.load(), 3);
    EXPECT_EQ ((juce::int64) e.shortcutButton.getProperties()["hoverARGB"], (juce::int64) 0xffdc91c2);
}
