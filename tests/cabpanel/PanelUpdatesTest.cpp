/*
 * Drives a cab panel through its buttons, its timer ticks and the processor's shared state, and
 * checks what the controls show. Tests act on a control or store a value in the processor, then
 * advance the fixture's clock with tickOnce() or tickFor(), because levers, LEDs, the meter and
 * fading read-outs move on with the ticks. Changes made on another thread are joined first and are
 * expected in the panel from the next tick. The random cab choice is tested as a bare function
 * over index ranges and through the button, in factory and user mode.
 */
#include "PanelFixture.h"

#include <set>
#include <thread>

using namespace tonvik::test;

// Indexes run from 1 to the count, less the two exclusions. With 3 cabs and exclusions 1 and 2
// just 3 remains; with 2 cabs nothing does, so the second exclusion is dropped and 2 comes back.
// With no candidate even then, the result is empty.
TEST (PickRandomCabIndex, CandidatesAndFallbacks)
{
    EXPECT_EQ (vik::pickRandomCabIndex (2, 1, 2), std::optional<int> (2)) << "falls back to avoiding the first exclusion only";
    EXPECT_EQ (vik::pickRandomCabIndex (1, 1, -1), std::nullopt);
    EXPECT_EQ (vik::pickRandomCabIndex (0, -1, -1), std::nullopt);
    EXPECT_EQ (vik::pickRandomCabIndex (3, 1, 2), std::optional<int> (3));

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i)
    {
        const auto pick = vik::pickRandomCabIndex (25, 3, 7);
        ASSERT_TRUE (pick.has_value());
        ASSERT_NE (*pick, 3);
        ASSERT_NE (*pick, 7);
        ASSERT_GE (*pick, 1);
        ASSERT_LE (*pick, 25);
        seen.insert (*pick);
    }
    // 25 indexes less the excluded 3 and 7. After 2000 draws a missing one points to an index that
    // cannot be picked rather than to chance.
    EXPECT_EQ (seen.size(), 23u);
}

TEST_F (PanelFixture, RandoPicksTwoNewFactoryCabs)
{
    auto a = access();
    int randomised = 0;
    view->onRandomised = [&] (int x, int y) { ++randomised; EXPECT_EQ (x, 0); EXPECT_EQ (y, 0); };

    for (int round = 0; round < 50; ++round)
    {
        setParameter ("cab1Index", 3.0f);
        setParameter ("cab2Index", 7.0f);
        a.randoButton().onClick();
        const auto cab1 = juce::roundToInt (raw ("cab1Index"));
        const auto cab2 = juce::roundToInt (raw ("cab2Index"));
        ASSERT_NE (cab1, 3);
        ASSERT_NE (cab2, 7);
        ASSERT_NE (cab2, cab1);
    }
    EXPECT_EQ (randomised, 50);
    EXPECT_EQ (a.selector (1).flashStartMs, clockMs);
    EXPECT_EQ (a.selector (2).flashStartMs, clockMs);
    EXPECT_EQ (a.randoButton().pressStampMs, clockMs);
}

// Three files leave at least one choice for cab 2 after its own old file and cab 1's new one are
// ruled out, so the strict checks can hold in every round.
TEST_F (PanelFixture, RandoInUserModeAvoidsTheFileCab1JustTook)
{
    auto a = access();
    const juce::StringArray names { "A", "B", "C" };
    for (int round = 0; round < 30; ++round)
    {
        installUserLibrary (processor, 1, names, 1);
        installUserLibrary (processor, 2, names, 2);
        a.randoButton().onClick();
        const auto cab1 = processor.userCabs.activeIndex[0].load();
        const auto cab2 = processor.userCabs.activeIndex[1].load();
        ASSERT_NE (cab1, 1);
        ASSERT_NE (cab2, 2);
        ASSERT_NE (cab2, cab1) << "same files: cab 2 never lands on cab 1's new file";
    }
}

TEST_F (PanelFixture, RandoDoesNothingWhileALibraryLoads)
{
    auto a = access();
    int randomised = 0;
    view->onRandomised = [&] (int, int) { ++randomised; };
    setParameter ("cab1Index", 3.0f);
    setParameter ("cab2Index", 7.0f);
    a.pendingAlignText() = "+0.100 ms";

    // Only cab 2's library is marked as loading here, yet cab 1 must stay put as well. Storing -1
    // afterwards marks it idle again.
    processor.userCabs.progress[1].store (0.0f);
    a.randoButton().onClick();
    processor.userCabs.progress[1].store (-1.0f);

    EXPECT_EQ (juce::roundToInt (raw ("cab1Index")), 3);
    EXPECT_EQ (juce::roundToInt (raw ("cab2Index")), 7);
    EXPECT_EQ (randomised, 0);
    EXPECT_EQ (a.randoButton().pressStampMs, clockMs) << "the button still flashes";
    // A pending align text is dropped by the click even though no cab changes.
    EXPECT_TRUE (a.pendingAlignText().isEmpty());
}

TEST_F (PanelFixture, AlignCallsTheEditorAndFlashes)
{
    auto a = access();
    int aligned = 0;
    view->onAlign = [&] { ++aligned; };
    a.alignButton().onClick();
    EXPECT_EQ (aligned, 1);
    EXPECT_EQ (a.alignButton().pressStampMs, clockMs);
}

TEST_F (PanelFixture, MeterHoldsDecaysSmoothsAndClamps)
{
    auto a = access();
    auto& card = a.eqCard();

    processor.unmudMeterDb.store (6.0f);
    processor.unmudMeterStamp.fetch_add (1);
    tickOnce();
    EXPECT_FLOAT_EQ (a.meterHeldDb(), 6.0f);
    // Rising values close 45% of the gap per tick: from 0 towards 6 the first step gives 2.7.
    EXPECT_NEAR (a.meterShownDb(), 6.0f * 0.45f, 1.0e-5);

    // Frozen stamp: the value counts for five more ticks, then the input reads 0.
    for (int i = 0; i < 5; ++i)
    {
        tickOnce();
        EXPECT_FLOAT_EQ (a.meterHeldDb(), 6.0f) << "tick " << i;
    }
    float shown = a.meterShownDb();
    float held = 6.0f;
    for (int i = 0; i < 4; ++i)
    {
        tickOnce();
        // The held level falls by 1.3125 per tick: 6, 4.6875, 3.375 and so on. The shown level is
        // about 5.83 when this starts, above the new held 4.6875, so the slower factor 0.15
        // applies and gives about 5.66.
        held = std::max (held - 1.3125f, 0.0f);
        const auto k = held > shown ? 0.45f : 0.15f;
        shown = shown + (held - shown) * k;
        EXPECT_NEAR (a.meterHeldDb(), held, 1.0e-5) << "decay tick " << i;
        EXPECT_NEAR (a.meterShownDb(), shown, 1.0e-4) << "decay tick " << i;
    }
    EXPECT_NEAR (card.meterDb, a.meterShownDb(), 1.0e-5);

    processor.unmudMeterDb.store (20.0f);
    processor.unmudMeterStamp.fetch_add (1);
    for (int i = 0; i < 40; ++i)
    {
        processor.unmudMeterStamp.fetch_add (1);
        tickOnce();
    }
    EXPECT_FLOAT_EQ (card.meterDb, 12.0f);

    // NaN must count as no signal. If it got into the smoothing, each later value would be NaN as
    // well and the meter would not recover.
    processor.unmudMeterDb.store (std::numeric_limits<float>::quiet_NaN());
    for (int i = 0; i < 200; ++i)
    {
        processor.unmudMeterStamp.fetch_add (1);
        tickOnce();
    }
    EXPECT_FLOAT_EQ (card.meterDb, 0.0f);
}

TEST_F (PanelFixture, HostChangesFromAnotherThreadReachTheLeversAndLeds)
{
    auto a = access();
    tickFor (300);
    ASSERT_FALSE (a.eqButton().getToggleState());
    ASSERT_FLOAT_EQ (a.eqSwitchLevel(), 0.0f);
    ASSERT_FLOAT_EQ (a.unmudLedLevel(), 0.0f);

    std::thread host ([this]
    {
        // The parameter is a bypass, so 0 switches the EQ on.
        processor.apvts.getParameter ("cabEqBypass")->setValueNotifyingHost (0.0f);
        processor.apvts.getParameter ("unmudOn")->setValueNotifyingHost (1.0f);
        processor.apvts.getParameter ("cab2On")->setValueNotifyingHost (0.0f);
    });
    host.join();

    tickOnce();
    EXPECT_TRUE (a.eqButton().getToggleState()) << "the toggle follows at the next tick";
    EXPECT_TRUE (a.eqCard().eqOn);
    EXPECT_TRUE (a.eqCard().unmudOn);
    EXPECT_FALSE (a.blendSlider().isEnabled());
    EXPECT_GT (a.eqSwitchLevel(), 0.0f);
    EXPECT_LT (a.eqSwitchLevel(), 1.0f);

    // The first tick plus 64 ms completes the levers, while the 250 ms LED fade is still on its
    // way. A further 176 ms completes that too.
    tickFor (64);
    EXPECT_FLOAT_EQ (a.eqSwitchLevel(), 1.0f) << "levers take 80 ms";
    EXPECT_FLOAT_EQ (a.unmudSwitchLevel(), 1.0f);
    EXPECT_LT (a.eqLedLevel(), 1.0f);
    EXPECT_LT (a.eqCard().eqLevel, 1.0f);

    tickFor (176);
    EXPECT_FLOAT_EQ (a.eqLedLevel(), 1.0f) << "LEDs take 250 ms";
    EXPECT_FLOAT_EQ (a.unmudLedLevel(), 1.0f);
    EXPECT_FLOAT_EQ (a.eqCard().eqLevel, 1.0f) << "captions fade with their group";
    EXPECT_EQ (a.eqCard().captionLabels[0]->findColour (juce::Label::textColourId), juce::Colour (0xFF3A1F2E));
    EXPECT_EQ (a.eqCard().captionLabels[10]->findColour (juce::Label::textColourId), juce::Colour (0xFF3A1F2E));
}

TEST_F (PanelFixture, EqButtonSendsOneGesturePerClick)
{
    auto a = access();
    GestureCounter gestures (processor);
    setParameter ("cabEqBypass", 1.0f);
    tickOnce();

    a.eqButton().triggerClick();
    // triggerClick() posts its click as a message, so the loop must run before the result can be
    // checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FLOAT_EQ (raw ("cabEqBypass"), 0.0f);
    EXPECT_TRUE (a.eqButton().getToggleState());
    EXPECT_EQ (gestures.begins["cabEqBypass"], 1);
    EXPECT_EQ (gestures.ends["cabEqBypass"], 1);

    a.eqButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FLOAT_EQ (raw ("cabEqBypass"), 1.0f);
    EXPECT_FALSE (a.eqButton().getToggleState());
    EXPECT_EQ (gestures.begins["cabEqBypass"], 2);
    EXPECT_EQ (gestures.ends["cabEqBypass"], 2);

    a.unmudButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FLOAT_EQ (raw ("unmudOn"), 1.0f);
    EXPECT_EQ (gestures.begins["unmudOn"], 1);
    EXPECT_EQ (gestures.ends["unmudOn"], 1);
}

TEST_F (PanelFixture, AlignResultsGoToTheDelayedCab)
{
    auto a = access();
    // A delay too small to print as other than zero in three decimals, such as 0.0004 or -0.0003,
    // leaves the caption DELAY in place. Both cabs near zero therefore show no read-out at all.
    struct Row { float cab1, cab2; const char* cab1Text; const char* cab2Text; };
    const Row rows[] = {
        { 0.0004f, 0.25f, "DELAY", "+0.250 ms" },
        { 0.417f, 0.0f, "+0.417 ms", "DELAY" },
        { -0.0001f, 0.0f, "DELAY", "DELAY" },
        { 0.0f, -0.0003f, "DELAY", "DELAY" },
    };
    for (const auto& row : rows)
    {
        view->showAlignResult (row.cab1, row.cab2);
        EXPECT_EQ (a.delayFader (1).getLabel()->getText(), juce::String (row.cab1Text)) << row.cab1 << " " << row.cab2;
        EXPECT_EQ (a.delayFader (2).getLabel()->getText(), juce::String (row.cab2Text)) << row.cab1 << " " << row.cab2;
        tickFor (3200); // everything fades back to the captions
    }
}

TEST_F (PanelFixture, AlignResultWaitsForTheOtherDelayReadout)
{
    auto a = access();
    view->showAlignResult (0.0f, 0.25f);
    tickFor (500);
    // Cab 2's read-out is still held from 500 ms ago. The new text for cab 1 is parked, and cab
    // 2's fade-out is started at once to make room for it.
    view->showAlignResult (0.3f, 0.0f);
    EXPECT_EQ (a.pendingAlignText(), "+0.300 ms");
    EXPECT_TRUE (a.delayFader (2).isFadingOut());

    int ticks = 0;
    // The limit of 100 ticks makes a text that never appears fail the test instead of hanging it.
    while (a.delayFader (1).overrideText.isEmpty() && ticks < 100)
    {
        tickOnce();
        ++ticks;
    }
    EXPECT_EQ (a.delayFader (1).getLabel()->getText(), "+0.300 ms");
    EXPECT_FALSE (a.delayFader (2).readoutActive) << "shown only once cab 2's read-out had faded back";
    EXPECT_TRUE (a.pendingAlignText().isEmpty());
}

TEST_F (PanelFixture, EditorAlignmentReachesTheReadoutsAndStatus)
{
    auto a = access();
    view->showDelayReadout (2, "+0.000 ms");
    EXPECT_EQ (a.delayFader (2).getLabel()->getText(), "+0.000 ms");
    view->showDelayReadout (1, "+0.417 ms");
    EXPECT_EQ (a.delayFader (1).getLabel()->getText(), "+0.417 ms");

    a.pendingAlignText() = "+0.100 ms";
    view->clearPendingAlignText();
    EXPECT_TRUE (a.pendingAlignText().isEmpty());

    view->setSelectorStatus (1, "LOADING");
    EXPECT_EQ (a.selector (1).statusText, "LOADING");
    EXPECT_EQ (a.selector (1).statusStep, 0);
    EXPECT_EQ (a.selector (1).statusTextAt (clockMs), "LOADING >");
    view->setSelectorStatus (3, "MAX 2 ms");
    EXPECT_EQ (a.selector (1).statusText, "MAX 2 ms") << "any number but 2 means cab 1";
}

TEST_F (PanelFixture, RevertNoticesShowNoIrForTheirCab)
{
    auto a = access();
    // The tick takes the notice and sets it back to 0, so one notice is shown once.
    processor.cabRevertNotices.store (2);
    tickOnce();
    EXPECT_EQ (processor.cabRevertNotices.load(), 0);
    EXPECT_EQ (a.selector (2).statusText, "NO IR");
    EXPECT_TRUE (a.selector (1).statusText.isEmpty());
    const auto start = a.selector (2).statusStartMs;

    tickFor (400);
    EXPECT_EQ (a.selector (2).statusStep, 1);
    while (clockMs - start < 1200)
        tickOnce();
    EXPECT_TRUE (a.selector (2).statusText.isEmpty());
    EXPECT_EQ (a.selector (2).statusStep, -1);
}
