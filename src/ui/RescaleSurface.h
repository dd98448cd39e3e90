#pragma once

#include "state/MillisecondClock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace zlmRescale
{
/** Shows the main editor scaled to 75, 100, 150 or 200 % of its base size, with a resize
    button and a scale menu in the lower right corner. The chosen scale is confirmed against
    the size the host really gave the window (or, a smaller step in a window the host keeps
    larger, shown at the window's top left) and then kept in a per-user settings file. */
class Surface : public juce::Component,
                public juce::Timer,
                public juce::ComponentListener
{
public:
    class ResizeButton;
    class Menu;
    class Row;
    class MenuBox;
    class MenuLook;

    Surface (std::unique_ptr<juce::Component> content, juce::String name, juce::Font font,
             std::function<void (int, int)> onResize);
    ~Surface() override;

    /** Asks the host for the size of the largest allowed step up to `percent`. */
    void applyScale (int percent, bool persist);
    bool fitsOnScreen (int percent);
    /** The step at which the host shows the wrapper now, or 0. */
    int detectHostScale();
    juce::PropertiesFile::Options makeSettingsOptions() const;
    juce::File getSettingsFile() const;

    void closeMenu();
    void dismissMenuNow();

    void resized() override;
    void parentHierarchyChanged() override;
    void timerCallback() override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    static constexpr int scaleCheckMs = 200;
    static constexpr int hiddenCheckMs = 1000;
    static constexpr int displayCheckMs = 2000;

    /** Set when the window around the editor is the editor's own (the Standalone): a window
        grown by a scale step is then moved to stay inside the display's usable area. */
    bool ownsWindow = false;
    /** The window's place after growing: the frame (window plus its border) moved inside the
        usable area, or kept at the area's top left when larger. */
    static juce::Rectangle<int> keepFrameInside (juce::Rectangle<int> frame, juce::Rectangle<int> usableArea);

    /** True while the main editor shows one of its own dialogs; the resize button then does nothing. */
    std::function<bool()> isDialogOpen;

    /** Time sources: the millisecond counter and the high-resolution clock. Tests replace them. */
    tonvik::MillisecondClock millisecondCounter = tonvik::systemMillisecondClock();
    std::function<double()> hiResMilliseconds { [] { return juce::Time::getMillisecondCounterHiRes(); } };

    /** The displays seen by the fit test; tests replace the source. */
    struct Screen
    {
        juce::Rectangle<int> totalArea, userArea;
        bool isMain = false;
    };
    static std::function<std::vector<Screen>()>& screenSource();

    juce::Component& getContent() const noexcept { return *content; }
    ResizeButton& getResizeButton() const noexcept { return *resizeButton; }
    MenuBox* getMenuBox() const noexcept;
    Menu* getMenu() const noexcept { return menu.get(); }
    int getMenuState() const noexcept { return menuState; }
    int getCurrentPercent() const noexcept { return currentPercent; }
    int getConfirmedPercent() const noexcept { return confirmedPercent; }
    int getPendingPercent() const noexcept { return pendingPercent; }
    /** The step shown inside a host window that stayed larger than it, or 0. */
    int getKeptPercent() const noexcept { return keptPercent; }

    static constexpr int steps[] { 75, 100, 150, 200 };

private:
    friend class ResizeButton;
    friend class MenuBox;

    void toggleMenu();
    void openMenu();
    void menuTick (bool onScreen);
    bool scaleTick (bool onScreen);
    bool keepInsideHostWindow (int percent, bool persist);
    void placeMenuBox();
    void updateButtonHover();
    void scheduleScaleCheck();
    bool fitsOnScreen (int percent, bool onScreen);
    void keepWindowOnScreen();
    void watchTopLevel();
    void readSettings();
    void writeSettings();
    bool hasNativeWindow();
    std::vector<Screen> currentScreens() const;
    int scaled (int percent, int size) const { return percent * size / 100; }

    std::unique_ptr<MenuLook> menuLook;
    std::unique_ptr<juce::Component> content;
    juce::String settingsName;
    juce::Font font;
    std::function<void (int, int)> onResize;
    std::unique_ptr<ResizeButton> resizeButton;

    int menuState = 0;
    float fadeFrom = 0.0f, fadeTo = 0.0f;
    double fadeStart = 0.0;
    std::unique_ptr<Menu> menu;
    std::unique_ptr<MenuBox> menuBox;
    juce::Component::SafePointer<juce::Component> menuBoxRef;

    int currentPercent = 100;
    int confirmedPercent = 0;
    int pendingPercent = 0;
    int keptPercent = 0;
    juce::Rectangle<int> keptIn;
    int lastContentWidth = 0, lastContentHeight = 0;
    bool persistPending = false;
    bool matchedOnce = false;
    bool fallbackDone = false;
    juce::uint32 requestTime = 0;
    juce::Component::SafePointer<juce::Component> watchedTopLevel;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Surface)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Surface)
};

/** The editor the host shows: owns the main editor and shows it through a `Surface`. */
class Editor : public juce::AudioProcessorEditor,
               public juce::Timer
{
public:
    Editor (juce::AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor> mainEditor,
            const juce::String& name, const juce::Font& font);
    ~Editor() override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void setControlHighlight (juce::AudioProcessorEditor::ParameterControlHighlightInfo) override;
    int getControlParameterIndex (juce::Component&) override;
    bool supportsHostMIDIControllerPresence (bool hostMIDIControllerIsAvailable) override;
    void timerCallback() override;
    void parentHierarchyChanged() override;

    Surface& getSurface() noexcept { return *surface; }

    /** The sizes a host may give the window, in percent of the main editor's size. */
    static constexpr int minimumPercent = 50;
    static constexpr int maximumPercent = 400;

    /** Fills what the scaled main editor leaves of a window whose size the host chose. */
    juce::Colour background { 0xff171717 };
    juce::AudioProcessorEditor& getMainEditor() const noexcept { return *mainEditor; }

private:
    juce::AudioProcessorEditor* mainEditor = nullptr;
    std::unique_ptr<Surface> surface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace zlmRescale
