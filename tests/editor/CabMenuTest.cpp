/*
 * Drives the cab list menu of a real editor: opens it for a selector, clicks rows through the
 * list's own click handler, and checks the parameter, the user libraries, the selector's lit state
 * and the menu's lifetime. IR rows carry their 1-based position as id, while the two actions use
 * their label. The callout may outlive a click or a dismissal until messages are pumped, so the
 * tests wait for it before they count it as closed.
 */
#include "EditorTestSupport.h"
#include "cabpanel/CabSelector.h"
#include "editor/CabTestSupport.h"
#include "editor/UserIRDialogDriver.h"
#include "resources/FactoryIRs.h"
#include "ui/HoverFadeRegistry.h"
#include "ui/ListCallout.h"
#include "ui/UiTestSupport.h"

namespace
{
using namespace tonvik::test;
using Row = ZlmDialog::PresetCalloutContent::Row;

class CabMenu : public EditorFixture
{
protected:
    /** A callout closes itself while no window of the process has the keyboard focus:
        the editor goes on screen and takes it, as after the user's click. */
    TonvikAudioProcessorEditor& open()
    {
        auto& e = EditorFixture::open();
        e.addToDesktop (0);
        e.setVisible (true);
        // Focus is requested again on each pump until the process is in the foreground, since the
        // window system may grant it late. A timeout only records a failure; the editor is
        // returned either way.
        EXPECT_TRUE (pumpMessagesUntil ([&]
        {
            if (! e.hasKeyboardFocus (true))
                e.grabKeyboardFocus();
            return juce::Process::isForegroundProcess();
        }));
        return e;
    }

    /** The panel's selector of a cab, or one placed where the panel puts it. */
    vik::CabSelector& selectorFor (int cab)
    {
        // An extra selector is made when the panel has none for this cab. The fixture owns it and
        // the cab view only parents it, so it can outlive the editor.
        if (auto* found = findSelector (*editor, cab))
            return *found;
        auto& extra = cab == 1 ? extra1 : extra2;
        extra = std::make_unique<vik::CabSelector> (*processor, cab == 1 ? "cab1Index" : "cab2Index",
                                                    cab == 1 ? "CAB 1" : "CAB 2");
        editor->cabView->addAndMakeVisible (*extra);
        extra->setBounds (cab == 1 ? 44 : 560, 24, 384, 40);
        return *extra;
    }


    // content() dereferences the result, so it may be called only while this is not null.
    juce::CallOutBox* menu() const { return dynamic_cast<juce::CallOutBox*> (editor->cabMenuCallout.get()); }

    ZlmDialog::PresetCalloutContent& content() const
    {
        return *dynamic_cast<ZlmDialog::PresetCalloutContent*> (menu()->getChildComponent (0));
    }

    /** Clicks the row whose id is `id`, as the list does. */
    void clickRow (const juce::String& id)
    {
        // Searches the rows currently shown and returns straight from the click, because the pick
        // can close the menu or swap its rows. FAIL leaves only this helper, so the calling test
        // runs on.
        auto& list = content();
        for (int i = 0; i < (int) list.visibleRows.size(); ++i)
            if (list.visibleRows[(size_t) i].id == id)
                return list.listBoxItemClicked (i, mouseEventOn (list.list, {}));
        FAIL() << "no row " << id;
    }

    bool menuClosed() { return pumpMessagesUntil ([this] { return menu() == nullptr; }); }

    float hoverLevelAfterTicks (juce::Component& c)
    {
        // Thirty steps of 0.016 s advance the fades by 0.48 s without waiting. A component the
        // registry does not know yields -1, which matches no expected level.
        for (int i = 0; i < 30; ++i)
            HoverFadeRegistry::tick (editor.get(), 0.016);
        return HoverFadeRegistry::findLevel (&c).value_or (-1.0f);
    }

    void TearDown() override
    {
        // The probe is shared state, so a test's replacement must not reach the next test. The
        // extra selectors were built on the processor and go before the base class tears down.
        HoverFadeRegistry::mouseProbe() = savedProbe;
        editor.reset();
        extra1.reset();
        extra2.reset();
        EditorFixture::TearDown();
    }

    std::unique_ptr<vik::CabSelector> extra1, extra2;
    // Read when the fixture is constructed, before a test body can replace the probe.
    const HoverFadeRegistry::MouseProbe savedProbe = HoverFadeRegistry::mouseProbe();
};

int numFactoryIRs() { return (int) getFactoryIRs().size(); }
} // namespace

TEST_F (CabMenu, FactoryListWithTheCurrentIRTicked)
{
    // The literals below rest on this count: 25 IRs after two actions and a separator make 28
    // rows.
    ASSERT_EQ (numFactoryIRs(), 25);
    setPlain ("cab1Index", 4.0f);
    auto& e = open();
    auto& selector = selectorFor (1);
    // With the pointer reported as over nothing, a lit selector can only come from the open menu.
    HoverFadeRegistry::mouseProbe().isOver = [] (juce::Component&, bool) { return false; };

    e.showCabMenuFor (selector);
    ASSERT_NE (menu(), nullptr);
    const auto& rows = content().allRows;
    ASSERT_EQ (rows.size(), 28u);

    EXPECT_EQ (rows[0].type, Row::item);
    EXPECT_EQ (rows[0].id, "Select User IRs");
    EXPECT_EQ (rows[0].label, "Select User IRs");
    EXPECT_TRUE (rows[0].enabled);
    EXPECT_EQ (rows[1].label, "Reload Factory IRs");
    EXPECT_FALSE (rows[1].enabled) << "offered only in user mode";
    EXPECT_EQ (rows[2].type, Row::separator);
    // IR k sits at row k + 2: IR 1 at rows[3], the ticked IR 4 at rows[6] and IR 25 at rows[27].
    for (int k = 1; k <= 25; ++k)
    {
        const auto& row = rows[(size_t) k + 2];
        EXPECT_EQ (row.type, Row::item);
        EXPECT_EQ (row.id, juce::String (k));
        EXPECT_EQ (row.label, getFactoryIRs()[(size_t) k - 1].name);
        EXPECT_EQ (row.selected, k == 4) << k;
        EXPECT_TRUE (row.enabled);
    }

    // Below the selector, ten rows high; it fades in and stays put after the late re-placing.
    const auto below = e.getLocalArea (&selector, selector.getLocalBounds()).getBottom() + 6;
    // The 28 rows are capped at ten of 28 pixels, and 280 + 8 gives 288.
    EXPECT_EQ (menu()->getBounds(), juce::Rectangle<int> (44, below, 384, 288));
    EXPECT_EQ (content().getBounds().getHeight(), 288);
    // No message has been pumped since the opening, so the fade has barely begun.
    EXPECT_LT (menu()->getAlpha(), 0.5f);
    pumpMessagesFor (400);
    // Checked again because the callout could have closed itself during the wait, and the next
    // lines dereference it.
    ASSERT_NE (menu(), nullptr);
    EXPECT_EQ (menu()->getBounds(), juce::Rectangle<int> (44, below, 384, 288));
    EXPECT_FLOAT_EQ (menu()->getAlpha(), 1.0f);
    EXPECT_EQ (menu()->getParentComponent(), &e);
    EXPECT_GT (e.getIndexOfChildComponent (menu()), e.getIndexOfChildComponent (e.cabView.get()));

    // The selector row stays lit while the menu is open.
    EXPECT_TRUE (selector.menuOpen);
    for (auto* part : { (juce::Component*) &selector.combo, (juce::Component*) &selector.prevButton,
                        (juce::Component*) &selector.nextButton })
        EXPECT_FLOAT_EQ (hoverLevelAfterTicks (*part), 1.0f);

    // The light goes out on the dismissal itself; the wait for the callout comes after.
    e.dismissCabMenu();
    EXPECT_FALSE (selector.menuOpen);
    EXPECT_FLOAT_EQ (hoverLevelAfterTicks (selector.combo), 0.0f);
    EXPECT_TRUE (menuClosed());
}

TEST_F (CabMenu, PickingAFactoryRowSetsTheIndexInOneGesture)
{
    setPlain ("cab2Index", 13.0f);
    auto& e = open();
    auto& selector = selectorFor (2);

    // cab2Index goes from 13 to 2 and then back to 13, so both passes change the value.
    for (const int pick : { 2, 13 })   // another IR, then the ticked one again
    {
        SCOPED_TRACE (pick);
        e.showCabMenuFor (selector);
        // Attached after the menu opened and fresh for each pass, so it counts the click alone. It
        // is removed before it leaves scope, as the processor keeps only a pointer to it.
        GestureCounter gestures;
        processor->addListener (&gestures);
        clickRow (juce::String (pick));
        processor->removeListener (&gestures);

        EXPECT_EQ (juce::roundToInt (processor->apvts.getRawParameterValue ("cab2Index")->load()), pick);
        const auto index = parameter ("cab2Index").getParameterIndex();
        EXPECT_EQ (gestures.begins[index], 1);
        EXPECT_EQ (gestures.ends[index], 1);
        EXPECT_NE (selector.flashStartMs, 0u);
        EXPECT_TRUE (menuClosed());
        EXPECT_FALSE (selector.menuOpen);
    }
}

// activeIndex is indexed by cab minus one and holds a 1-based user IR, with 0 for the factory
// list. The parameter keeps 7 through the user picks, so leaving user mode brings back factory IR
// 7.
TEST_F (CabMenu, UserListOffersReloadWhichKeepsTheIndexParameter)
{
    setPlain ("cab2Index", 7.0f);
    installUserIRs (*processor, 2, someUserIRs (3), 48000.0, 2);
    auto& e = open();
    auto& selector = selectorFor (2);

    e.showCabMenuFor (selector);
    const auto& rows = content().allRows;
    // Three head rows plus three IRs give a height of 6 x 28 + 8 = 176, and the selected IR 2 is
    // at rows[4].
    ASSERT_EQ (rows.size(), 6u);
    EXPECT_TRUE (rows[1].enabled);
    EXPECT_EQ (rows[3].label, "ir1");
    EXPECT_EQ (rows[5].label, "ir3");
    EXPECT_EQ (rows[4].selected, true);
    EXPECT_FALSE (rows[3].selected || rows[5].selected);
    EXPECT_EQ (menu()->getHeight(), 176);

    // Another user IR.
    clickRow ("3");
    EXPECT_EQ (processor->userCabs.activeIndex[1].load(), 3);
    EXPECT_TRUE (menuClosed());

    // Back to the factory IR of the unchanged parameter.
    e.showCabMenuFor (selector);
    clickRow ("Reload Factory IRs");
    EXPECT_EQ (processor->userCabs.activeIndex[1].load(), 0);
    EXPECT_EQ (processor->userCabs.banks[1].getNames().size(), 0);
    EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue ("cab2Index")->load(), 7.0f);
    EXPECT_EQ (selector.getItemNames().size(), 25);
    EXPECT_TRUE (menuClosed());
}

// A row id is a position in the list the menu was filled from, so after a swap the same id would
// mean a different IR. Such a click must move no index and send no gesture; the menu returns with
// the current rows instead.
TEST_F (CabMenu, APickIntoAListThatChangedUnderTheMenuBringsItBackWithTheCurrentRows)
{
    struct Case
    {
        const char* name;
        bool userAtOpen;
        std::function<void (TonvikAudioProcessor&)> change;
        int activeAfter;
        size_t rowsAfter;
    };
    // The expected row counts are the three head rows plus the new list: 3 + 3, 3 + 25 and 3 + 4.
    // In the last case both lists are user lists, so the mode alone would not reveal the change.
    const Case cases[] = {
        { "a user library finished loading", false,
          [] (auto& p) { installUserIRs (p, 1, someUserIRs (3), 48000.0, 1); }, 1, 6 },
        { "the cab reverted to its factory IR", true, [] (auto& p) { p.userCabs.resetCabToFactory (1); }, 0,
          3 + getFactoryIRs().size() },
        { "another library replaced the list", true,
          [] (auto& p) { installUserIRs (p, 1, someUserIRs (4), 48000.0, 1); }, 1, 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh processor drops the library of the previous case. The editor and the extra
        // selector built on the old one were released at the end of the last pass.
        processor = std::make_unique<TonvikAudioProcessor>();
        setPlain ("cab1Index", 5.0f);
        if (c.userAtOpen)
            installUserIRs (*processor, 1, someUserIRs (3), 48000.0, 1);
        auto& e = open();
        auto& selector = selectorFor (1);

        // The change lands and the pick comes before the rows caught up with it.
        e.showCabMenuFor (selector);
        // Applied synchronously with no message pumped, so the menu still holds its old rows when
        // the click arrives.
        c.change (*processor);
        GestureCounter gestures;
        processor->addListener (&gestures);
        // Taken at face value, id 2 would make user IR 2 active or set the parameter to 2. The
        // values checked below are those the change alone leaves behind.
        clickRow ("2");
        processor->removeListener (&gestures);

        EXPECT_EQ (processor->userCabs.activeIndex[0].load(), c.activeAfter);
        EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue ("cab1Index")->load(), 5.0f);
        EXPECT_TRUE (gestures.begins.empty());
        EXPECT_EQ (selector.lastUserMode, c.activeAfter > 0) << "the selector shows the new list";
        ASSERT_TRUE (pumpMessagesUntil ([this] { return menu() != nullptr; })) << "the menu comes back";
        EXPECT_EQ (content().allRows.size(), c.rowsAfter);
        e.dismissCabMenu();
        EXPECT_TRUE (menuClosed());
        close();
        extra1.reset();
    }
}

TEST_F (CabMenu, AMenuOpenWhileALibraryLoadsShowsTheLibraryOnceItArrives)
{
    setPlain ("cab1Index", 5.0f);
    auto& e = open();
    auto& selector = selectorFor (1);

    e.showCabMenuFor (selector);
    ASSERT_EQ (content().allRows.size(), 3 + getFactoryIRs().size());
    // Kept only to compare identity: the rows are to be replaced inside the callout that is
    // already open.
    auto* box = menu();

    const juce::StringArray names { "Room A", "Room B", "Room C" };
    installUserIRs (*processor, 1, someUserIRs (3), 48000.0, 1, names);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return menu() != nullptr && content().allRows.size() == 6u; }));

    EXPECT_EQ (menu(), box) << "the same menu, with new rows";
    const auto& rows = content().allRows;
    EXPECT_TRUE (rows[1].enabled) << "Reload Factory IRs";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (rows[(size_t) i + 3].label, names[i]);
    EXPECT_TRUE (rows[3].selected);
    // Placement works in editor coordinates, hence the conversion from the selector's own.
    const auto expected = tonvik::cabmenu::placeMenu (e.getLocalArea (&selector, selector.getLocalBounds()),
                                                      e.getHeight(), 6);
    EXPECT_EQ (box->getHeight(), expected.getHeight());

    // Ids stay positions under custom names too: 3 is Room C.
    clickRow ("3");
    EXPECT_EQ (processor->userCabs.activeIndex[0].load(), 3);
    EXPECT_TRUE (menuClosed());
}

TEST_F (CabMenu, OpeningTheOtherCabsMenuClosesTheFirst)
{
    auto& e = open();
    auto& first = selectorFor (1);
    auto& second = selectorFor (2);
    HoverFadeRegistry::mouseProbe().isOver = [] (juce::Component&, bool) { return false; };

    e.showCabMenuFor (first);
    // menu() answers for the newer callout after the second opening, so the first is followed by a
    // pointer that clears itself on deletion.
    const juce::Component::SafePointer<juce::Component> firstMenu (menu());
    e.showCabMenuFor (second);

    EXPECT_FALSE (first.menuOpen);
    EXPECT_TRUE (second.menuOpen);
    EXPECT_EQ (e.cabMenuSelector.get(), &second);
    EXPECT_FLOAT_EQ (hoverLevelAfterTicks (first.combo), 0.0f);
    EXPECT_FLOAT_EQ (hoverLevelAfterTicks (second.combo), 1.0f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return firstMenu == nullptr; }));
    EXPECT_NE (menu(), nullptr);
}

TEST_F (CabMenu, SelectUserIRsOpensTheChooserAndImportsTheChosenFolder)
{
    UserIRFolder irs;
    auto& e = open();
    auto& selector = selectorFor (2);

    e.showCabMenuFor (selector);
    clickRow ("Select User IRs");
    EXPECT_TRUE (menuClosed());
    EXPECT_FALSE (selector.menuOpen);
    ASSERT_NE (e.userIrChooser, nullptr);
    const auto* chooser = e.userIrChooser.get();

    // While the chooser is open the row only closes the menu.
    e.showCabMenuFor (selector);
    clickRow ("Select User IRs");
    EXPECT_TRUE (menuClosed());
    EXPECT_EQ (e.userIrChooser.get(), chooser);

    {
        UserIRDialogDriver dialog;
        ASSERT_TRUE (dialog.waitForDialog());
        EXPECT_EQ (dialog.title(), "Select user IRs for CAB 2");
        ASSERT_TRUE (dialog.chooseFrom (irs.root, { irs.folder }));
    }
    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        // The timer callback is called by hand on each pump rather than left to its own timing.
        // The import counts as finished once cab 2 has an active IR and its progress is negative.
        processor->timerCallback();
        return processor->userCabs.activeIndex[1].load() > 0 && processor->userCabs.progress[1].load() < 0.0f;
    }, 10000));

    selector.refreshItems();
    auto names = selector.getItemNames();
    // Sorting without regard to case makes the result independent of the order in which the folder
    // was read. By character code, IR would come before a and b.
    names.sort (true);
    EXPECT_EQ (names, juce::StringArray ({ "a", "b", "IR" }));
    EXPECT_EQ (e.userIrChooser, nullptr);
}

TEST_F (CabMenu, ClosingTheEditorWithTheMenuOpenReleasesTheSelector)
{
    auto& e = open();
    auto& selector = selectorFor (1);
    e.showCabMenuFor (selector);
    const juce::Component::SafePointer<juce::Component> box (menu());
    const juce::Component::SafePointer<std::remove_reference_t<decltype (selector)>> selectorRef (&selector);
    close();
    // The panel's own selector dies with the editor, while an extra one is owned by the fixture
    // and survives; a survivor must not stay lit.
    EXPECT_TRUE (selectorRef == nullptr || ! selectorRef->menuOpen);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return box == nullptr; }));
}
