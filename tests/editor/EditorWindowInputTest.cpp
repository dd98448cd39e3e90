#include "XTestInput.h"
#include "editor/EditorTestSupport.h"
#include "ui/RescaleSurface.h"
#include "support/Sanitizers.h"

#include <algorithm>
#include <functional>

namespace
{
/** The editor as the Standalone shows it: in a top-level window of its own, which takes the
    focus itself when it is activated. Input comes from the X server's test extension. */
struct WindowInputFixture : tonvik::test::EditorFixture
{
    struct Window : juce::DocumentWindow
    {
        Window() : juce::DocumentWindow ("Tonvik", juce::Colours::black, 0, true) {}
        void closeButtonPressed() override {}
    };

    void SetUp() override
    {
        ASSERT_TRUE (input.isAvailable());
        park();
        host.reset (processor->createEditor());
        window = std::make_unique<Window>();
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (host.get(), true);
        window->setTopLeftPosition (60, 60);
    }

    void TearDown() override
    {
        window.reset();
        host.reset();
        EditorFixture::TearDown();
    }

    void park() { input.moveTo (1275, 1019); }

    TonvikAudioProcessorEditor& main()
    {
        return dynamic_cast<TonvikAudioProcessorEditor&> (dynamic_cast<zlmRescale::Editor&> (*host).getMainEditor());
    }

    void showAndActivate()
    {
        window->setVisible (true);
        ASSERT_TRUE (tonvik::test::pumpMessagesUntil ([this] { return window->isShowing(); }));
        input.activate ((std::uintptr_t) window->getPeer()->getNativeHandle());
        ASSERT_TRUE (tonvik::test::pumpMessagesUntil ([this] { return window->getPeer()->isFocused(); }));
        tonvik::test::pumpMessagesFor (50);
    }

    bool settingsOpen() { return main().settingsToggleButton.getToggleState(); }

    /** Milliseconds until the settings switch flipped, or -1 when it did not within `limitMs`. */
    int flipDelay (int limitMs)
    {
        const auto before = settingsOpen();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        if (! tonvik::test::pumpMessagesUntil ([&] { return settingsOpen() != before; }, limitMs))
            return -1;
        return (int) (juce::Time::getMillisecondCounterHiRes() - start);
    }

    tonvik::test::XTestInput input;
    std::unique_ptr<juce::AudioProcessorEditor> host;
    std::unique_ptr<Window> window;
};

TEST_F (WindowInputFixture, ShortcutsWorkAsSoonAsTheWindowIsActiveWithoutAClick)
{
    showAndActivate();
    ASSERT_FALSE (main().hasKeyboardFocus (true));

    input.tapKey ('i');
    EXPECT_GE (flipDelay (5000), 0);
    // Nobody's focus moved for it.
    EXPECT_FALSE (main().hasKeyboardFocus (true));
    EXPECT_EQ (input.focusedWindow(), (std::uintptr_t) window->getPeer()->getNativeHandle());

    input.tapKey ('i');
    EXPECT_GE (flipDelay (5000), 0);
}

TEST_F (WindowInputFixture, TheEditorNeverTakesTheFocusFromAnotherWindow)
{
    // A host's plain window around the editor (no window of the framework's that activates itself).
    window->clearContentComponent();
    juce::Component hostWindow;
    hostWindow.addAndMakeVisible (*host);
    hostWindow.setBounds (60, 60, host->getWidth(), host->getHeight());

    Window other;
    other.setUsingNativeTitleBar (true);
    other.setBounds (700, 600, 300, 200);
    other.setVisible (true);
    ASSERT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return other.isShowing(); }));
    const auto otherHandle = (std::uintptr_t) other.getPeer()->getNativeHandle();
    input.activate (otherHandle);
    ASSERT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return other.getPeer()->isFocused(); }));

    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);
    ASSERT_TRUE (tonvik::test::pumpMessagesUntil ([&] { return hostWindow.isShowing(); }));
    tonvik::test::pumpMessagesFor (300);
    EXPECT_EQ (input.focusedWindow(), otherHandle);

    // Keys typed into the other window are its own.
    input.tapKey ('i');
    EXPECT_EQ (flipDelay (300), -1);
    EXPECT_EQ (input.focusedWindow(), otherHandle);
    hostWindow.removeChildComponent (host.get());
}

TEST_F (WindowInputFixture, EveryKeyPressAndClickIsActedOnAtOnce)
{
    // A lost press is one never acted on: input that a round trip to the X server read into the
    // client's queue waits there until something else arrives. Every fifth press comes once the
    // window is quiet and is read in by the editor's own round trip (the surface asking whether
    // it is shown), so nothing else would hand it on. A busy machine only delays a press, so the
    // bound is seconds; how fast they are acted on is printed, not judged.
    showAndActivate();
    auto& surface = dynamic_cast<zlmRescale::Editor&> (*host).getSurface();
    // Under a sanitizer fewer rounds: every step is many times slower, and each fifth press
    // still takes the path a lost press would.
    constexpr int presses = tonvik::test::underSanitizer ? 20 : 60, lostAfterMs = 5000, enoughLost = 2;
    const auto press = [&] (int i, const std::function<void()>& send)
    {
        const bool readInByRoundTrip = i % 5 == 4;
        if (readInByRoundTrip)
            tonvik::test::pumpMessagesFor (400);
        send();
        if (readInByRoundTrip)
        {
            input.sync();
            surface.timerCallback();
        }
        return flipDelay (lostAfterMs);
    };
    const auto misses = [] (const std::vector<int>& delays) { return (int) std::count (delays.begin(), delays.end(), -1); };

    std::vector<int> keyDelays, clickDelays;
    for (int i = 0; i < presses && misses (keyDelays) < enoughLost; ++i)
    {
        keyDelays.push_back (press (i, [&] { input.tapKey ('i'); }));
        tonvik::test::pumpMessagesFor (i % 7 * 5);
    }

    const auto button = main().settingsToggleButton.getScreenBounds().getCentre();
    for (int i = 0; i < presses && misses (clickDelays) < enoughLost; ++i)
    {
        clickDelays.push_back (press (i, [&] { input.click (button.x, button.y); }));
        park();
        tonvik::test::pumpMessagesFor (i % 7 * 5);
    }

    EXPECT_EQ (misses (keyDelays), 0) << "of " << keyDelays.size() << " key presses";
    EXPECT_EQ (misses (clickDelays), 0) << "of " << clickDelays.size() << " clicks";
    std::sort (keyDelays.begin(), keyDelays.end());
    std::sort (clickDelays.begin(), clickDelays.end());
    std::cout << "key delays ms: median " << keyDelays[keyDelays.size() / 2] << ", max " << keyDelays.back()
              << "; click delays ms: median " << clickDelays[clickDelays.size() / 2] << ", max " << clickDelays.back() << std::endl;
}
} // namespace
