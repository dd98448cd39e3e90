/*
 * Exercises the cab selector against a real processor, with factory cabs chosen through a
 * parameter and user IRs through a separate index. Tests write that state directly and call
 * refreshItems by hand before reading the combo. Button clicks are delivered asynchronously, so a
 * short run of the message loop follows each one before the checks. Timed behaviour uses the
 * bench's own clock or takes the time as an argument.
 */
#include "PanelFixture.h"

using namespace tonvik::test;

namespace
{
struct SelectorBench : ::testing::Test
{
    SelectorBench() : gestures (processor)
    {
        selector.clock = [this] { return now; };
        selector.setBounds (0, 0, 384, 40);
    }

    // The one-based index is stored as a float, hence the rounding.
    int factoryIndex() { return juce::roundToInt (processor.apvts.getRawParameterValue ("cab2Index")->load()); }
    void setFactoryIndex (int index)
    {
        auto* p = processor.apvts.getParameter ("cab2Index");
        // The setter takes a normalised value, so the index is first mapped to 0..1.
        p->setValueNotifyingHost (p->convertTo0to1 ((float) index));
        selector.refreshItems();
    }

    juce::uint32 now = 50000;
    // Declared before the counter and the selector, which both refer to it, so it is built before
    // them and destroyed after them.
    TonvikAudioProcessor processor;
    GestureCounter gestures;
    vik::CabSelector selector { processor, "cab2Index", "CAB 2" };
};
} // namespace

TEST_F (SelectorBench, StepsWrapAroundInTheFactoryList)
{
    // The wrap rows below use 25 as the last index, so another count ends the test here.
    ASSERT_EQ (vik::factoryCabCount(), 25);
    EXPECT_EQ (selector.cabNumber, 2);
    EXPECT_EQ (selector.combo.getNumItems(), 25);

    struct Row { int from; juce::Button* button; int to; };
    const Row rows[] = { { 25, &selector.nextButton, 1 }, { 1, &selector.prevButton, 25 }, { 7, &selector.nextButton, 8 },
                         { 7, &selector.prevButton, 6 } };
    for (const auto& row : rows)
    {
        setFactoryIndex (row.from);
        // Cleared after the index is set, so the counts belong to this row's click alone.
        gestures.begins.clear();
        gestures.ends.clear();
        row.button->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (factoryIndex(), row.to) << row.from;
        EXPECT_EQ (gestures.begins["cab2Index"], 1) << row.from;
        EXPECT_EQ (gestures.ends["cab2Index"], 1) << row.from;
        // Combo item ids equal the one-based factory index.
        EXPECT_EQ (selector.combo.getSelectedId(), row.to);
        EXPECT_EQ (selector.combo.getText(), tonvik::userir::getFactoryCabName (row.to));
    }
}

TEST_F (SelectorBench, StepsWrapAroundInTheUserList)
{
    installUserLibrary (processor, 2, { "Alpha", "Beta", "Gamma" }, 3);
    selector.refreshItems();
    EXPECT_EQ (selector.getItemNames(), juce::StringArray ({ "Alpha", "Beta", "Gamma" }));
    EXPECT_EQ (selector.combo.getText(), "Gamma");

    selector.nextButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Slot 1 belongs to cab 2, while the stored index is one-based: stepping on from 3 of 3 gives
    // 1, and stepping back gives 3 again.
    EXPECT_EQ (processor.userCabs.activeIndex[1].load(), 1);
    EXPECT_EQ (selector.combo.getText(), "Alpha");

    selector.prevButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (processor.userCabs.activeIndex[1].load(), 3);

    installUserLibrary (processor, 2, { "Solo" }, 1);
    selector.refreshItems();
    selector.nextButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (processor.userCabs.activeIndex[1].load(), 1) << "a single item reselects itself";
    // The counter is not cleared in this test, so the zero covers all three clicks.
    EXPECT_EQ (gestures.begins["cab2Index"], 0) << "user IRs are chosen without touching the index";
}

TEST_F (SelectorBench, ShowsTheLoadingTextAndThenTheItemAgain)
{
    setFactoryIndex (4);
    // A progress of 0.5 replaces the item text with 50%; the negative value stored below ends the
    // loading display.
    processor.userCabs.progress[1].store (0.5f);
    selector.refreshItems();
    EXPECT_EQ (selector.combo.getText(), "Loading IRs... 50%");

    processor.userCabs.progress[1].store (-1.0f);
    selector.refreshItems();
    EXPECT_EQ (selector.combo.getText(), tonvik::userir::getFactoryCabName (4));
    EXPECT_EQ (selector.combo.getSelectedId(), 4);
}

TEST_F (SelectorBench, AUserIndexBeyondTheListKeepsTheTextUntilTheNextVersion)
{
    installUserLibrary (processor, 2, { "Alpha", "Beta" }, 2);
    selector.refreshItems();
    ASSERT_EQ (selector.combo.getText(), "Beta");

    // Index 3 has no entry in the two-name list. Refreshing repeatedly shows that the old text and
    // id stay put instead of being blanked on a later pass.
    processor.userCabs.activeIndex[1].store (3); // published ahead of its bank
    for (int i = 0; i < 3; ++i)
        selector.refreshItems();
    EXPECT_EQ (selector.combo.getText(), "Beta");
    EXPECT_EQ (selector.combo.getSelectedId(), 2);

    installUserLibrary (processor, 2, { "Alpha", "Beta", "Gamma" }, 3);
    selector.refreshItems();
    EXPECT_EQ (selector.combo.getText(), "Gamma");
}

TEST_F (SelectorBench, StatusMarkersAndFlashFollowTheClock)
{
    selector.statusText = "NO IR";
    selector.statusStartMs = 1000;
    struct Row { juce::uint32 t; const char* text; };
    // Each marker stage lasts 400 ms from the start at 1000: 1399 is 399 ms in and still shows one
    // marker, 1400 shows two, and at 2200, after 1200 ms, the text is gone.
    for (const auto& row : { Row { 1000, "NO IR >" }, Row { 1399, "NO IR >" }, Row { 1400, "NO IR > >" }, Row { 1799, "NO IR > >" },
                             Row { 1800, "NO IR > > >" }, Row { 2199, "NO IR > > >" }, Row { 2200, "" } })
        EXPECT_EQ (selector.statusTextAt (row.t), juce::String (row.text)) << row.t;

    selector.flashStartMs = 5000;
    struct FlashRow { juce::uint32 t; float alpha; };
    // Alpha climbs to 0.4 in 50 ms and then falls linearly to zero over 300 ms. At 5200 half of
    // the fall remains, giving 0.2; at 5349 one millisecond remains, giving 0.4 / 300.
    for (const auto& row : { FlashRow { 5000, 0.0f }, FlashRow { 5025, 0.2f }, FlashRow { 5050, 0.4f }, FlashRow { 5200, 0.2f },
                             FlashRow { 5349, 0.4f / 300.0f }, FlashRow { 5350, 0.0f } })
        EXPECT_NEAR (selector.flashAlphaAt (row.t), row.alpha, 1.0e-4) << row.t;
}

TEST_F (SelectorBench, AComboClickFlashesAndOpensTheMenuOnce)
{
    int opened = 0;
    selector.onOpenMenu = [&] (vik::CabSelector& s) { ++opened; EXPECT_EQ (&s, &selector); };
    Mouse mouse (selector.combo);
    now = 7000;
    mouse.down ({ 10.0f, 10.0f });
    mouse.up();
    EXPECT_EQ (opened, 1);
    EXPECT_EQ (selector.flashStartMs, 7000u);

    // Set by hand, because the test's onOpenMenu only counts and opens no real menu.
    selector.menuOpen = true;
    now = 8000;
    mouse.down ({ 10.0f, 10.0f });
    EXPECT_EQ (opened, 1) << "an open menu only flashes";
    EXPECT_EQ (selector.flashStartMs, 8000u);
}
