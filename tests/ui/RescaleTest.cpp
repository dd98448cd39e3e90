/*
 * Drives the scaling editor wrapper and its Surface without a real plugin host: FakeHost plays the
 * window and its size policy, Surface::screenSource the display, and two replaced counters the
 * time. The fixture's open builds the wrapper on top of these, tick advances both clocks and calls
 * the timer callback by hand, and clickResizeButton followed by pick chooses a step from the menu.
 * The tests share one settings file on disk, so they put it in a known state before opening an
 * editor. Further tests take the menu row, the JoinedUnderlay, the window placement and the
 * processor's own editor one at a time.
 */
#include "ToolkitTestProcessor.h"
#include "UiTestSupport.h"
#include "support/HostileFiles.h"
#include "support/MessageLoop.h"
#include "ui/JoinedUnderlay.h"
#include "ui/ScaleMenu.h"

#include <gtest/gtest.h>

namespace
{
using Surface = zlmRescale::Surface;
using tonvik::test::ToolkitTestProcessor;

// Its size is what 100 % means in these tests. The flat fill differs from the background colour
// the tests give the wrapper, so one pixel of a snapshot tells the editor from the area beside it.
// The fixture hands dialogOpen to the surface through isDialogOpen.
struct BaseEditor : juce::AudioProcessorEditor
{
    explicit BaseEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (992, 640); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff171717)); }
    bool dialogOpen = false;
};

/** The host's window: follows the editor's size (optionally with a bar above it, as the
    Standalone window does) or refuses every size change, at once or (`lagBehind`, as GTK
    hosts do) after following it for a moment, when `restoreSize` is called. */
struct FakeHost : juce::Component, juce::ComponentListener
{
    enum Policy { follow, refuse, lagBehind };
    FakeHost (juce::Component& e, Policy p, int barHeight) : editor (e), policy (p), bar (barHeight)
    {
        addAndMakeVisible (editor);
        editor.setTopLeftPosition (0, bar);
        setSize (editor.getWidth(), editor.getHeight() + bar);
        // Read after the move below the bar and before the listener is added, so it holds the
        // offset too: with a 30 px bar it is { 0, 30, 992, 640 }.
        fixed = editor.getBounds();
        editor.addComponentListener (this);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }
    // The editor belongs to the caller and is only detached here, so it must still exist: the host
    // has to be destroyed before the wrapper it shows.
    ~FakeHost() override
    {
        editor.removeComponentListener (this);
        removeChildComponent (&editor);
    }
    void componentMovedOrResized (juce::Component&, bool, bool resized) override
    {
        if (! resized)
            return;
        // Setting the bounds calls this method again from inside itself. It ends there, because
        // the second setBounds finds the bounds unchanged and notifies nobody. The policy
        // lagBehind takes the other branch and follows, until the test calls restoreSize.
        if (policy == refuse)
            editor.setBounds (fixed);
        else
            setSize (editor.getWidth(), editor.getHeight() + bar);
    }
    void restoreSize() { editor.setBounds (fixed); }
    juce::Component& editor;
    Policy policy;
    int bar;
    juce::Rectangle<int> fixed;
};

// One display whose full area and usable area are the same. A test that needs a strip of the
// display to be unusable builds its own list.
std::vector<Surface::Screen> screenOf (int w, int h)
{
    return { { { 0, 0, w, h }, { 0, 0, w, h }, true } };
}

juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Zelmora/Rescale-tonvik.settings");
}

// An empty value leaves no file at all, which storedPercent reports as "none". Deleting first also
// drops any other values a former test left in the file.
void storePercent (const juce::String& value)
{
    settingsFile().deleteFile();
    if (value.isEmpty())
        return;
    settingsFile().getParentDirectory().createDirectory();
    juce::PropertiesFile file (settingsFile(), {});
    file.setValue ("percent", value);
    file.save();
}

juce::String storedPercent()
{
    // Tells two states apart: "none" means there is no file, "missing" a file without a percent
    // value.
    if (! settingsFile().existsAsFile())
        return "none";
    juce::PropertiesFile file (settingsFile(), {});
    return file.getValue ("percent", "missing");
}

// Members are destroyed in reverse order, so the processor, declared first, outlives the wrapper
// that refers to it.
struct Rescale : ::testing::Test
{
    std::unique_ptr<ToolkitTestProcessor> processor = ToolkitTestProcessor::make (juce::AudioProcessor::wrapperType_VST3);
    std::unique_ptr<zlmRescale::Editor> wrapper;
    std::unique_ptr<FakeHost> host;
    // Not owned: open moves the editor into the wrapper, so this pointer is valid only until the
    // wrapper is reset.
    BaseEditor* main = nullptr;
    // Unsigned 32 bit like the counter it replaces, so a test can set it close to the wrap. Menu
    // fades are timed by hiRes instead.
    juce::uint32 ms = 0;
    double hiRes = 0.0;
    // screenSource returns a reference to a function shared beyond this fixture, so the original
    // is kept here and put back after the test.
    std::function<std::vector<Surface::Screen>()> savedScreens;

    void SetUp() override { savedScreens = Surface::screenSource(); }
    void TearDown() override
    {
        // The host goes first, since its destructor still removes its listener from the wrapper.
        host.reset();
        wrapper.reset();
        Surface::screenSource() = savedScreens;
    }

    void open (int screenW, int screenH, FakeHost::Policy policy = FakeHost::follow, int bar = 0, bool show = true)
    {
        // Must be in place before the wrapper is built, because the constructor already picks the
        // first size by the display.
        Surface::screenSource() = [screenW, screenH] { return screenOf (screenW, screenH); };
        auto editor = std::make_unique<BaseEditor> (*processor);
        main = editor.get();
        // The wrapper is constructed before its counter is replaced, so the fake time starts at
        // the real one to avoid a jump between the two.
        ms = juce::Time::getMillisecondCounter();
        wrapper = std::make_unique<zlmRescale::Editor> (*processor, std::move (editor), "tonvik", juce::Font (18.0f));
        // The lambdas read the fixture's fields at each call, so a test can change ms, hiRes or
        // dialogOpen after opening.
        surface().millisecondCounter = [this] { return ms; };
        surface().hiResMilliseconds = [this] { return hiRes; };
        surface().isDialogOpen = [this] { return main->dialogOpen; };
        if (show)
            host = std::make_unique<FakeHost> (*wrapper, policy, bar);
    }

    Surface& surface() { return wrapper->getSurface(); }
    juce::Rectangle<int> size() const { return { wrapper->getWidth(), wrapper->getHeight() }; }

    // Time moves before the callback, so each callback sees a clock that is step ms further on.
    // With the default step, tick (10) stands for two seconds, without any real waiting.
    void tick (int n = 1, juce::uint32 step = 200)
    {
        for (int i = 0; i < n; ++i)
        {
            ms += step;
            hiRes += step;
            surface().timerCallback();
        }
    }

    void clickResizeButton()
    {
        auto& b = surface().getResizeButton();
        // The same event serves for press and release, so both lie on the button and count as a
        // click.
        const auto e = tonvik::test::mouseEventOn (b, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        b.mouseDown (e);
        b.mouseUp (e);
    }

    // Builds one string such as "75%, 100% *", where the star marks the current step and "(off)" a
    // disabled row. Without a menu the string is empty.
    std::string rowNames()
    {
        juce::StringArray names;
        if (auto* m = surface().getMenu())
            for (auto& r : m->rows)
                names.add (r->getName() + (r->isEnabled() ? "" : " (off)") + (r->isCurrent ? " *" : ""));
        return names.joinIntoString (", ").toStdString();
    }

    // Calls the row's onClick directly, whether or not the row is enabled. A failed ASSERT leaves
    // only this helper, and the test that called it goes on.
    void pick (const juce::String& row)
    {
        ASSERT_NE (surface().getMenu(), nullptr);
        for (auto& r : surface().getMenu()->rows)
            if (r->getName() == row)
                r->onClick();
    }
};

TEST_F (Rescale, StoredScaleAndDisplayDecideTheFirstSize)
{
    struct Case { const char* stored; int screenW, screenH; int width, height; };
    // The sizes are 992 by 640 times the step, such as 744 by 480 for 75 %. A stored 200 on a 2000
    // px wide display opens at 150 %, although 1984 is less than 2000, so a step needs some room
    // to spare. Values that are no step, such as 42 or abc, open at 100 %.
    const Case cases[] = {
        { "", 1280, 1024, 992, 640 },
        { "75", 1280, 1024, 744, 480 },
        { "150", 1280, 1024, 992, 640 }, // does not fit: 100 % from the first frame
        { "150", 2560, 1440, 1488, 960 },
        { "200", 2560, 1440, 1984, 1280 },
        { "200", 2000, 1440, 1488, 960 },
        { "42", 2560, 1440, 992, 640 },
        { "abc", 2560, 1440, 992, 640 },
        { "100", 900, 700, 744, 480 }, // not even 100 % fits
    };
    for (const auto& c : cases)
    {
        storePercent (c.stored);
        // No host and no tick, so the size compared next is the one the constructor chose.
        open (c.screenW, c.screenH, FakeHost::follow, 0, false);
        EXPECT_EQ (size(), juce::Rectangle<int> (c.width, c.height)) << "stored " << c.stored << " on " << c.screenW;
        EXPECT_EQ (storedPercent(), c.stored[0] != 0 ? juce::String (c.stored) : "none"); // never rewritten
        wrapper.reset();
    }
    // The settings belong below .config, so no folder of that name may appear directly in the home
    // directory.
    EXPECT_FALSE (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Zelmora").exists());
}

TEST_F (Rescale, AChosenScaleIsStoredOnlyAfterTheHostShowedItTwice)
{
    struct Case { const char* what; FakeHost::Policy policy; int bar; const char* stored; int confirmed; juce::Rectangle<int> finalSize; };
    const Case cases[] = {
        { "host follows", FakeHost::follow, 0, "75", 75, { 744, 480 } },
        { "Standalone, 30 px bar above", FakeHost::follow, 30, "75", 75, { 744, 480 } },
        { "host keeps its window", FakeHost::refuse, 0, "75", 75, { 992, 640 } }, // shown at 75 % inside it
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        storePercent ("");
        open (1280, 1024, c.policy, c.bar);
        // Even the opening size is confirmed by the timer and not by the constructor, so later
        // checks of the confirmed step start from a settled state.
        tick (2);
        EXPECT_EQ (surface().getConfirmedPercent(), 100);

        clickResizeButton();
        ASSERT_NE (surface().getMenu(), nullptr);
        // 150 % would be 1488 px wide and the display has 1280, so the menu offers no larger step.
        EXPECT_EQ (rowNames(), "75%, 100% *");
        pick ("75%");
        EXPECT_EQ (surface().getPendingPercent(), 75);

        tick();
        EXPECT_EQ (storedPercent(), "none"); // one matching tick is not enough
        // Ten ticks are 2000 ms. A host that follows needs far fewer, but one that refuses never
        // shows the size asked for, and there the surface has to give up waiting first.
        tick (10);
        EXPECT_EQ (storedPercent(), c.stored);
        EXPECT_EQ (surface().getConfirmedPercent(), c.confirmed);
        EXPECT_EQ (surface().getPendingPercent(), 0);
        EXPECT_EQ (size(), c.finalSize);
        host.reset();
        wrapper.reset();
    }
}

TEST_F (Rescale, AnUnreadableSettingsFileOpensAtFullSizeAndAChoiceReplacesIt)
{
    const auto f = settingsFile();
    // writable says whether a chosen step can be saved in place of what make put there. A folder
    // stays where it is, so in that case only the step on screen is checked.
    struct Case { const char* what; std::function<bool()> make; bool writable; };
    const Case cases[] = {
        { "30,000 nested elements", [&] { return tonvik::test::writeNestedSettingsFile (f, 30000); }, true },
        { "FIFO", [&] { return tonvik::test::makeFifoAt (f); }, true },
        { "100 MB file", [&] { return tonvik::test::makeSparseFileAt (f, 100LL << 20); }, true },
        { "link to a device", [&] { f.deleteFile(); return juce::File ("/dev/zero").createSymbolicLink (f, true); }, true },
        { "folder", [&] { f.deleteFile(); return f.createDirectory().wasOk(); }, false },
        { "not XML", [&] { f.deleteFile(); return f.replaceWithText ("percent=75"); }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.make());
        // Started before open, because the constructor already reads the settings. Opening a FIFO
        // for reading blocks until somebody writes to it, which would hang the test instead of
        // failing it.
        const tonvik::test::FifoWatchdog watchdog (f);
        open (1280, 1024);
        EXPECT_EQ (size(), juce::Rectangle<int> (992, 640));
        tick (2);
        clickResizeButton();
        pick ("75%");
        tick (10);
        EXPECT_EQ (surface().getConfirmedPercent(), 75);
        if (c.writable)
            EXPECT_EQ (storedPercent(), "75");
        host.reset();
        wrapper.reset();
        EXPECT_FALSE (watchdog.fired()) << "the editor waited on the settings file";
        // Recursive, because one of the cases leaves a folder at this path.
        f.deleteRecursively();
    }
}

TEST_F (Rescale, AStoredScaleWithABomAndOtherValuesIsReadAndTheOthersKept)
{
    settingsFile().getParentDirectory().createDirectory();
    // The text begins with the three bytes of the UTF-8 byte order mark, and replaceWithData
    // writes them unchanged.
    const std::string text ("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<PROPERTIES><VALUE name=\"other\" val=\"kept\"/><VALUE name=\"percent\" val=\"75\"/></PROPERTIES>\n");
    ASSERT_TRUE (settingsFile().replaceWithData (text.data(), text.size()));
    open (1280, 1024);
    EXPECT_EQ (size(), juce::Rectangle<int> (744, 480));
    tick (2);
    clickResizeButton();
    pick ("100%");
    tick (10);
    EXPECT_EQ (storedPercent(), "100");
    juce::PropertiesFile file (settingsFile(), {});
    // Saving the new step must add to what was read from the file and not start an empty one.
    EXPECT_EQ (file.getValue ("other"), "kept");
}

TEST_F (Rescale, HostSizesAndFallback)
{
    storePercent ("");
    open (2560, 1440);
    tick (2);
    EXPECT_EQ (surface().getConfirmedPercent(), 100);

    // The host sets 150 % itself: adopted, nothing written.
    wrapper->setSize (1488, 960);
    // A size that is exactly a step is adopted on the next tick. It was the host's doing and not a
    // choice from the menu, so it leaves no file behind.
    tick();
    EXPECT_EQ (surface().getConfirmedPercent(), 150);
    EXPECT_EQ (storedPercent(), "none");

    // Moved to a smaller display: falls back once to the largest step that fits.
    Surface::screenSource() = [] { return screenOf (1280, 1024); };
    // 150 % is 1488 px wide and no longer fits into 1280, while 100 % does. The fallback is not
    // stored either, so a display change does not alter the setting.
    tick (12);
    EXPECT_EQ (size(), juce::Rectangle<int> (992, 640));
    EXPECT_EQ (surface().getConfirmedPercent(), 100);
    EXPECT_EQ (storedPercent(), "none");
}

TEST_F (Rescale, AHostGivenSizeShowsTheScaledEditorAndTheBackgroundOverTheRest)
{
    storePercent ("");
    open (1920, 1080);
    tick (2);
    ASSERT_EQ (surface().getConfirmedPercent(), 100);
    wrapper->background = juce::Colour (0xff2040c0);

    struct Case { int w, h; juce::Rectangle<int> content; int confirmed; };
    // The smaller of the two ratios decides the scale. For 1200 by 700 they are 1.21 and 1.09375,
    // and 992 times 1.09375 is 1085. For 700 by 450 the height gives 0.703, which makes 697.5 and
    // rounds to 698. The cases share one editor, so their order matters: the last one expects the
    // 75 % confirmed by the one before it.
    const Case cases[] = {
        { 1200, 700, { 0, 0, 1085, 700 }, 100 }, // no step: scaled to fit, band at the right
        { 744, 480, { 0, 0, 744, 480 }, 75 },
        { 700, 450, { 0, 0, 698, 450 }, 75 },    // no step: the last one seen stays confirmed
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        // As the LV2 wrapper sizes its editor when the host resizes the window.
        wrapper->setBoundsConstrained ({ c.w, c.h });
        tick (10);
        EXPECT_EQ (size(), juce::Rectangle<int> (c.w, c.h)) << "the host's size is kept";
        EXPECT_EQ (surface().getConfirmedPercent(), c.confirmed);

        auto& content = surface().getContent();
        // Maps the content's own bounds through its scaling into the wrapper's coordinates. The
        // size may be off by one pixel from rounding, the position may not.
        const auto shown = wrapper->getLocalArea (&content, content.getLocalBounds());
        EXPECT_LE (std::abs (shown.getWidth() - c.content.getWidth()), 1) << shown.toString();
        EXPECT_LE (std::abs (shown.getHeight() - c.content.getHeight()), 1) << shown.toString();
        EXPECT_EQ (shown.getPosition(), c.content.getPosition());

        const auto image = wrapper->createComponentSnapshot (wrapper->getLocalBounds());
        EXPECT_EQ (image.getPixelAt (c.w / 2, c.h / 2).getARGB(), 0xff171717u) << "the editor";
        // Skips bands too narrow to sample clear of the edge. At 1200 px the band is 115 px wide
        // and is read at x = 1142, while at 700 px it is only 2 px.
        if (c.w - shown.getRight() > 4)
            EXPECT_EQ (image.getPixelAt ((shown.getRight() + c.w) / 2, c.h / 2).getARGB(), 0xff2040c0u) << "the band";
    }
}

TEST_F (Rescale, AnLv2HostMaySizeTheWindowWithinLimitsAndTheMenuStillSetsAStep)
{
    struct Case { juce::AudioProcessor::WrapperType type; bool resizable; };
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_LV2, true },
        { juce::AudioProcessor::wrapperType_VST3, false }, // the host keeps a resizable view at least at its first size
        { juce::AudioProcessor::wrapperType_Standalone, false }, // its window keeps the menu's sizes
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (c.type));
        storePercent ("");
        // Replaces the processor while no wrapper exists, which is why each round, including the
        // one cut short by continue, resets host and wrapper first.
        processor = ToolkitTestProcessor::make (c.type);
        open (1920, 1080);
        tick (2);
        EXPECT_EQ (wrapper->isResizable(), c.resizable);
        if (! c.resizable)
        {
            host.reset();
            wrapper.reset();
            continue;
        }

        auto* limits = wrapper->getConstrainer();
        ASSERT_NE (limits, nullptr);
        // The limits are half and four times the base size: 496 by 320 and 3968 by 2560.
        EXPECT_EQ (juce::Rectangle<int> (limits->getMinimumWidth(), limits->getMinimumHeight()), juce::Rectangle<int> (496, 320));
        EXPECT_EQ (juce::Rectangle<int> (limits->getMaximumWidth(), limits->getMaximumHeight()), juce::Rectangle<int> (3968, 2560));

        wrapper->setBoundsConstrained ({ 300, 200 });
        EXPECT_EQ (size(), juce::Rectangle<int> (496, 320)) << "held at the smallest size";
        wrapper->setBoundsConstrained ({ 700, 450 });
        // Two seconds of ticks give the surface every chance to snap to a step, and the odd size
        // must still be there afterwards.
        tick (10);
        EXPECT_EQ (size(), juce::Rectangle<int> (700, 450)) << "a size below 100 % is kept";

        clickResizeButton();
        pick ("100%");
        tick (3);
        EXPECT_EQ (size(), juce::Rectangle<int> (992, 640));
        EXPECT_EQ (surface().getConfirmedPercent(), 100);
        EXPECT_EQ (storedPercent(), "100");
        host.reset();
        wrapper.reset();
    }
}

TEST_F (Rescale, PendingTimeUsesUnsignedDifferences)
{
    storePercent ("");
    // A host that refuses never delivers the size asked for, so only the elapsed time can end the
    // wait.
    open (1280, 1024, FakeHost::refuse);
    tick (2);
    ms = 0xfffffc00u; // 1024 ms before the counter wraps
    clickResizeButton();
    pick ("75%");
    tick (4); // 800 ms later, past the wrap: still waiting
    EXPECT_EQ (surface().getPendingPercent(), 75);
    EXPECT_EQ (storedPercent(), "none");
    // The sixth tick takes the counter through zero to 176 and the eighth to 576. The unsigned
    // difference 576 - 0xfffffc00 is still 1600, whereas comparing the plain values would put the
    // present before the start.
    tick (4); // 1600 ms: stops waiting and shows the step inside the window the host kept
    EXPECT_EQ (surface().getPendingPercent(), 0);
    EXPECT_EQ (surface().getKeptPercent(), 75);
    EXPECT_EQ (storedPercent(), "75");
}

TEST_F (Rescale, MenuListsFittingStepsAndFadesInAndOut)
{
    struct Case { int w, h; const char* rows; int boxY, boxHeight; };
    // The box is 32 px per row plus 8, so two rows make 72 and four make 136. Its bottom edge
    // stays at 632 and it grows upwards, as in 560 + 72 and 496 + 136. On the smallest display not
    // even 75 % fits, and the step in use is still listed, but disabled.
    const Case cases[] = {
        { 1280, 1024, "75%, 100% *", 560, 72 },
        { 2560, 1440, "75%, 100% *, 150%, 200%", 496, 136 },
        { 700, 500, "75% (off) *", 592, 40 },
    };
    for (const auto& c : cases)
    {
        storePercent ("");
        open (c.w, c.h);
        tick (2);
        clickResizeButton();
        EXPECT_EQ (rowNames(), c.rows) << c.w;
        auto* box = surface().getMenuBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getParentComponent(), &surface().getContent()); // scaled with the editor
        EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (872, c.boxY, 80, c.boxHeight)) << c.w;
        // The states run 1 while fading in, 2 when fully open, 3 while fading out and 0 when
        // closed. A fade takes 250 ms, so one tick of 125 leaves the box at half its alpha.
        EXPECT_EQ (surface().getMenuState(), 1);
        EXPECT_TRUE (surface().getResizeButton().menuOpen);
        tick (1, 125);
        EXPECT_NEAR (box->getAlpha(), 0.5f, 0.01f);
        tick (1, 125);
        EXPECT_EQ (surface().getMenuState(), 2);
        host.reset();
        wrapper.reset();
    }
}

TEST_F (Rescale, MenuClosesByEscapeOutsideClickOrButtonAndReopensFromItsAlpha)
{
    storePercent ("");
    open (1280, 1024);
    tick (2);
    clickResizeButton();
    tick (2, 125);
    auto* box = surface().getMenuBox();
    ASSERT_EQ (surface().getMenuState(), 2);

    EXPECT_TRUE (box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (surface().getMenuState(), 3);
    EXPECT_FALSE (surface().getResizeButton().menuOpen);
    tonvik::test::pumpMessagesFor (30); // the deferred modal exit frees the button
    EXPECT_FALSE (box->isCurrentlyModal (false));
    // 100 of the 250 ms are gone, which leaves 1 - 0.4 = 0.6. Pumping messages before this let
    // real time pass but did not move the fake clock, so it does not count towards the fade.
    tick (1, 100);
    const auto alpha = box->getAlpha();
    EXPECT_NEAR (alpha, 0.6f, 0.01f);

    // A click on the button while it fades out fades the same box back in from there.
    clickResizeButton();
    EXPECT_EQ (surface().getMenuBox(), box);
    EXPECT_EQ (surface().getMenuState(), 1);
    tick (1, 125);
    // The fade starts anew from the alpha it had: half of the remaining 0.4 is added to 0.6, which
    // gives 0.8.
    EXPECT_NEAR (box->getAlpha(), alpha + 0.5f * (1.0f - alpha), 0.01f);
    tick (1, 125);

    box->inputAttemptWhenModal(); // a click outside
    EXPECT_EQ (surface().getMenuState(), 3);
    tonvik::test::pumpMessagesFor (30); // the deferred modal exit
    EXPECT_FALSE (box->isCurrentlyModal (false));
    tick (2, 125);
    EXPECT_EQ (surface().getMenuState(), 0);
    EXPECT_EQ (surface().getMenuBox(), nullptr);

    // The mouse-up of the press that closed it does not click the button.
    auto& b = surface().getResizeButton();
    // A release without a press before it, as the button sees it when the press went to closing
    // the menu.
    b.mouseUp (tonvik::test::mouseEventOn (b, {}));
    EXPECT_EQ (surface().getMenuBox(), nullptr);
}

TEST_F (Rescale, ButtonDoesNothingOverADialogOrWhileAScaleIsPending)
{
    storePercent ("");
    open (1280, 1024);
    tick (2);
    main->dialogOpen = true;
    clickResizeButton();
    EXPECT_EQ (surface().getMenuBox(), nullptr);
    main->dialogOpen = false;

    juce::Component modal;
    // A modal component the surface knows nothing about must block the button as well, even though
    // isDialogOpen reports false.
    modal.enterModalState (false);
    clickResizeButton();
    EXPECT_EQ (surface().getMenuBox(), nullptr);
    modal.exitModalState (0);

    // No tick follows, so the step is still waiting for its confirmation when the button is
    // clicked.
    surface().applyScale (75, false);
    clickResizeButton();
    EXPECT_EQ (surface().getMenuBox(), nullptr);
}

TEST_F (Rescale, ButtonAndContentFollowTheScale)
{
    storePercent ("");
    open (2560, 1440);
    tick (2);
    for (const auto [percent, w, h] : { std::tuple { 75, 744, 480 }, { 150, 1488, 960 }, { 200, 1984, 1280 }, { 100, 992, 640 } })
    {
        // The size is checked without a tick, as applyScale resizes the editor at once and the
        // host follows within the same call.
        surface().applyScale (percent, false);
        EXPECT_EQ (size(), juce::Rectangle<int> (w, h));
        auto& button = surface().getResizeButton();
        // The button's own bounds stay in base coordinates at every step, and only its place in
        // the parent is scaled. The right margin of 8 px scales along: at 75 % the button ends at
        // 744 - 6 = 738, which is also 984 times 0.75.
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (956, 606, 28, 28));
        EXPECT_NEAR (button.getBoundsInParent().getRight(), w - 8 * percent / 100, 1) << percent;
        EXPECT_EQ (surface().getContent().getBoundsInParent(), juce::Rectangle<int> (0, 0, w, h));
    }
}

TEST_F (Rescale, ASmallerStepTheHostWindowKeepsLargerIsShownInsideItAndStored)
{
    storePercent ("150");
    open (2560, 1440, FakeHost::refuse);
    tick (2);
    ASSERT_EQ (size(), juce::Rectangle<int> (1488, 960));
    ASSERT_EQ (surface().getConfirmedPercent(), 150);
    wrapper->background = juce::Colour (0xff2040c0);

    const auto shownContent = [this]
    {
        auto& content = surface().getContent();
        return wrapper->getLocalArea (&content, content.getLocalBounds());
    };

    struct Step { const char* row; int percent; juce::Rectangle<int> content; };
    for (const auto& step : { Step { "100%", 100, { 0, 0, 992, 640 } }, Step { "75%", 75, { 0, 0, 744, 480 } } })
    {
        SCOPED_TRACE (step.row);
        clickResizeButton();
        pick (step.row);
        tick (10);
        EXPECT_EQ (size(), juce::Rectangle<int> (1488, 960)) << "the host's window stays";
        EXPECT_EQ (surface().getKeptPercent(), step.percent);
        EXPECT_EQ (surface().getConfirmedPercent(), step.percent);
        EXPECT_EQ (storedPercent(), juce::String (step.percent)) << "the next editor opens at it";
        EXPECT_EQ (shownContent(), step.content) << "at the window's top left";
        EXPECT_NEAR (surface().getResizeButton().getBoundsInParent().getRight(), step.content.getRight() - 8 * step.percent / 100, 1);

        const auto image = wrapper->createComponentSnapshot (wrapper->getLocalBounds());
        EXPECT_EQ (image.getPixelAt (step.content.getCentreX(), step.content.getCentreY()).getARGB(), 0xff171717u) << "the editor";
        // The point lies inside the 1488 by 960 window but outside the content at both steps, so
        // it must show the wrapper's background.
        EXPECT_EQ (image.getPixelAt (1400, 900).getARGB(), 0xff2040c0u) << "the background beside it";

        // Opens the menu only to read which row is marked, then closes it. The three ticks let the
        // fade-out finish, as a click during it would bring the old box back instead of opening a
        // new one.
        clickResizeButton();
        EXPECT_NE (rowNames().find (std::string (step.row) + " *"), std::string::npos) << rowNames();
        clickResizeButton();
        tick (3);
    }

    // A larger step than the window: asked for, refused, the window's own step shown again.
    clickResizeButton();
    pick ("200%");
    tick (10);
    // A larger step cannot be drawn inside the smaller window, so nothing is kept and the surface
    // returns to the step that matches the window.
    EXPECT_EQ (surface().getKeptPercent(), 0);
    EXPECT_EQ (surface().getConfirmedPercent(), 150);
    EXPECT_EQ (shownContent(), juce::Rectangle<int> (0, 0, 1488, 960));
    EXPECT_EQ (storedPercent(), "75") << "a step the host did not show is not stored";

    // Kept again, then the host gives the window another size: the editor fits it.
    clickResizeButton();
    pick ("100%");
    tick (10);
    ASSERT_EQ (surface().getKeptPercent(), 100);
    // From here the host accepts sizes again. 1240 by 800 is 1.25 times the base in both
    // directions, so the fitted editor covers the window with no band, although 125 % is not a
    // step.
    host->policy = FakeHost::follow;
    wrapper->setBounds (0, 0, 1240, 800);
    tick (10);
    EXPECT_EQ (surface().getKeptPercent(), 0);
    EXPECT_EQ (shownContent(), juce::Rectangle<int> (0, 0, 1240, 800));
    EXPECT_EQ (storedPercent(), "100");

    host.reset();
    wrapper.reset();
    // This host follows, so the first size shows what was stored: the 100 % picked last, not the
    // 150 % the former window had.
    open (2560, 1440);
    EXPECT_EQ (size(), juce::Rectangle<int> (992, 640)) << "the next editor opens at the stored step";
}

// A host that keeps its window (jalv, Ardour's LV2 window) gives the editor back the larger size,
// at once or a moment after following it: the step picked is drawn from then on, not the
// editor stretched to the window until the wait for the host's size gives up.
TEST_F (Rescale, APickedStepIsDrawnAtOnceInAWindowTheHostKeepsLarger)
{
    struct Pick { const char* row; int percent; };
    struct Case { const char* what; const char* stored; FakeHost::Policy policy; std::vector<Pick> picks; };
    const Case cases[] = {
        { "kept at once", "150", FakeHost::refuse, { { "100%", 100 }, { "75%", 75 }, { "100%", 100 } } },
        { "kept after a moment", "100", FakeHost::lagBehind, { { "75%", 75 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        storePercent (c.stored);
        open (2560, 1440, c.policy);
        tick (2);
        // The size the host insists on, which must be the same again after each pick.
        const auto window = size();
        for (const auto& p : c.picks)
        {
            SCOPED_TRACE (p.row);
            const juce::Rectangle<int> step (0, 0, 992 * p.percent / 100, 640 * p.percent / 100);
            const auto shown = [this]
            {
                auto& content = surface().getContent();
                return wrapper->getLocalArea (&content, content.getLocalBounds());
            };

            clickResizeButton();
            tick (2, 125);
            pick (p.row);
            EXPECT_LE (surface().getTimerInterval(), 16) << "the menu fades out in frames";
            // Only 32 ms pass, far less than the wait for the host's size, so the step has to be
            // drawn before that wait runs out.
            tick (2, 16);
            // Up to here this host has followed the pick and shrunk with the editor. Now it goes
            // back to the old size, as if it had changed its mind.
            if (c.policy == FakeHost::lagBehind)
                host->restoreSize();
            EXPECT_EQ (size(), window);
            EXPECT_EQ (shown(), step) << "drawn at once, at the window's top left: " << shown().toString();

            // 2400 ms carry the surface past the end of its wait. The picture must not change at
            // that moment, while the step becomes confirmed and stored.
            tick (12);
            EXPECT_EQ (shown(), step) << shown().toString();
            EXPECT_EQ (surface().getKeptPercent(), p.percent);
            EXPECT_EQ (surface().getConfirmedPercent(), p.percent);
            EXPECT_EQ (storedPercent(), juce::String (p.percent));
        }
        host.reset();
        wrapper.reset();
    }
}

TEST (ScaleMenuRow, HoverFadesOver250MsAcrossTheCounterWrap)
{
    // 128 ms before the counter wraps. The row reads this variable through the lambda, so changing
    // it moves the row's clock.
    juce::uint32 now = 0xffffff80u;
    Surface::Row row ("100%", juce::Font (18.0f), [&] { return now; });
    row.fadeHoverTo (1.0f);
    now += 0x80u + 0x45u; // 197 ms later, past the wrap
    row.timerCallback();
    EXPECT_NEAR (row.getHoverLevel(), 197.0f / 250.0f, 1e-4f);
    EXPECT_TRUE (row.isTimerRunning());
    // 257 ms in total, more than the fade lasts: the level must stop at exactly 1 and the timer
    // must end.
    now += 60u;
    row.timerCallback();
    EXPECT_FLOAT_EQ (row.getHoverLevel(), 1.0f);
    EXPECT_FALSE (row.isTimerRunning());
}

TEST (JoinedUnderlay, FillsTheSeamOfTouchingPairsInItsOwnSpace)
{
    juce::Component parent;
    parent.setSize (200, 60);
    juce::Component a, b, c, d;
    zlmRescale::JoinedUnderlay underlay;
    // The cast gives the list a single element type. Without it the underlay's pointer would
    // differ from the others and the type could not be deduced.
    for (auto* x : { (juce::Component*) &underlay, &a, &b, &c, &d })
        parent.addAndMakeVisible (x);
    // Placed away from the parent's origin, so the pairs' positions have to be converted to the
    // underlay's own space. The checks subtract the same 20 and 5.
    underlay.setBounds (20, 5, 180, 50);
    a.setBounds (30, 10, 40, 30);
    b.setBounds (70, 10, 40, 30); // touches a
    c.setBounds (120, 10, 30, 30);
    d.setBounds (151, 10, 30, 30); // one pixel apart
    underlay.setPair (0, &a, &b);
    underlay.setPair (1, &c, &d);
    // A pair with one side missing must be accepted and draw nothing.
    underlay.setPair (2, &a, nullptr);
    underlay.setColour (juce::Colours::red);

    juce::Image image (juce::Image::ARGB, 180, 50, true);
    juce::Graphics g (image);
    // Paints the underlay alone onto a clear image of its own size. The four components are its
    // siblings and not its children, so none of them can cover or colour a pixel.
    underlay.paintEntireComponent (g, false);
    const auto red = juce::Colours::red.getARGB();
    // The first component ends at x = 69 and its neighbour starts at 70, so these two columns are
    // filled, down to the last row at 39, and 71 is not. The other pair leaves column 150 free
    // between them, and it stays empty.
    EXPECT_EQ (image.getPixelAt (69 - 20, 20 - 5).getARGB(), red);
    EXPECT_EQ (image.getPixelAt (70 - 20, 39 - 5).getARGB(), red);
    EXPECT_EQ (image.getPixelAt (71 - 20, 20 - 5).getARGB(), 0u);
    EXPECT_EQ (image.getPixelAt (150 - 20, 20 - 5).getARGB(), 0u);
}
} // namespace

#include "plugin/TonvikAudioProcessor.h"
#include "editor/TonvikAudioProcessorEditor.h"

namespace
{
TEST (CreateEditor, TheHostGetsTheWrapperAroundTheMainEditorAtBaseSize)
{
    // Without a stored step the editor opens at 100 %, which the size checks below rely on.
    settingsFile().deleteFile();
    TonvikAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* wrapper = dynamic_cast<zlmRescale::Editor*> (editor.get());
    ASSERT_NE (wrapper, nullptr);
    EXPECT_EQ (wrapper->getWidth(), 992);
    EXPECT_EQ (wrapper->getHeight(), 640);
    auto* main = dynamic_cast<TonvikAudioProcessorEditor*> (&wrapper->getMainEditor());
    ASSERT_NE (main, nullptr);
    EXPECT_EQ (main->getTransform(), juce::AffineTransform()); // the transform goes on a plain holder
    // Checks that the function is set before it is called, since calling an empty std::function
    // throws.
    ASSERT_TRUE (wrapper->getSurface().isDialogOpen);
    EXPECT_FALSE (wrapper->getSurface().isDialogOpen());
    // Any open dialog of the main editor shows up as a depth above zero, and the surface has to
    // see the change through the function it was given.
    main->modalDepth = 1;
    EXPECT_TRUE (wrapper->getSurface().isDialogOpen());
    main->modalDepth = 0;
    editor.reset();
}
} // namespace

namespace
{
TEST (RescaleWindowPlacement, AGrownFrameMovesInsideTheUsableArea)
{
    struct Case { juce::Rectangle<int> frame, area, placed; };
    const juce::Rectangle<int> screen (0, 0, 1920, 1050);
    // A frame is moved by no more than it sticks out: 1920 - 1488 gives 432 and 1050 - 990 gives
    // 60. On the second display the right edge is 1920 + 1280 = 3200, so an 800 px wide frame
    // starts at 2400 at the latest. An empty area leaves the frame where it was.
    const Case cases[] = {
        { { 464, 205, 1488, 990 }, screen, { 432, 60, 1488, 990 } },      // centred 100 % grown to 150 %
        { { 100, 30, 800, 600 }, screen, { 100, 30, 800, 600 } },          // inside: stays
        { { -40, -10, 800, 600 }, screen, { 0, 0, 800, 600 } },            // past the top left
        { { 1500, 900, 800, 600 }, screen, { 1120, 450, 800, 600 } },      // past the bottom right
        { { 300, 200, 2100, 1200 }, screen, { 0, 0, 2100, 1200 } },        // larger than the area: its top left
        { { 2500, 100, 800, 600 }, { 1920, 0, 1280, 1024 }, { 2400, 100, 800, 600 } }, // a second display
        { { 10, 10, 800, 600 }, {}, { 10, 10, 800, 600 } },                // no usable area known
    };
    for (const auto& c : cases)
        EXPECT_EQ (Surface::keepFrameInside (c.frame, c.area), c.placed) << c.frame.toString() << " in " << c.area.toString();
}

TEST_F (Rescale, AStepThatGrowsTheEditorsOwnWindowKeepsItOnTheDisplay)
{
    struct Case { juce::AudioProcessor::WrapperType type; juce::Rectangle<int> expected; };
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_Standalone, { 432, 60, 1488, 990 } },
        { juce::AudioProcessor::wrapperType_VST3, { 464, 205, 1488, 990 } }, // a host's window: its own business
    };
    for (const auto& c : cases)
    {
        storePercent ("");
        processor = ToolkitTestProcessor::make (c.type);
        open (1920, 1080, FakeHost::follow, 30);
        // Set after open, so the usable height of 1050 applies only to the step applied below.
        Surface::screenSource() = [] { return std::vector<Surface::Screen> { { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1050 }, true } }; };
        // Centres the 992 by 670 window, bar included, on the display. At 150 % it would reach 464
        // + 1488 = 1952, past the right edge at 1920, so the window has to move to stay visible.
        host->setTopLeftPosition (464, 205);
        tick (2);

        surface().applyScale (150, true);
        // Compared without a tick, so the move has to happen within applyScale. The VST3 window
        // has grown too but keeps its position, even though it now reaches past the display.
        EXPECT_EQ (host->getScreenBounds(), c.expected);
        host.reset();
        wrapper.reset();
    }
}
} // namespace
