#include "ui/RescaleSurface.h"

#include "ui/QueuedWindowEvents.h"
#include "ui/ScaleMenu.h"
#include "ui/SettingsLocation.h"

#include <utility>

namespace zlmRescale
{
namespace
{
int scaledLimit (int percent, int size)
{
    return percent * size / 100;
}

bool isStep (int percent)
{
    for (auto s : Surface::steps)
        if (s == percent)
            return true;
    return false;
}

/** A plain component that owns the main editor at its own size: transforms go on this
    holder, never on the editor itself, which asserts on any transform but the host's. */
class EditorHolder : public juce::Component,
                     private juce::ComponentListener
{
public:
    explicit EditorHolder (std::unique_ptr<juce::AudioProcessorEditor> e) : editor (std::move (e))
    {
        addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, 0);
        setSize (editor->getWidth(), editor->getHeight());
        editor->addComponentListener (this);
    }

    ~EditorHolder() override
    {
        editor->removeComponentListener (this);
        editor.reset();
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            setSize (editor->getWidth(), editor->getHeight());
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

//==============================================================================
Surface::Surface (std::unique_ptr<juce::Component> c, juce::String name, juce::Font f,
                  std::function<void (int, int)> resizeCallback)
    : menuLook (std::make_unique<MenuLook>()),
      content (std::move (c)),
      settingsName ("Rescale-" + name),
      font (std::move (f)),
      onResize (std::move (resizeCallback))
{
    addAndMakeVisible (*content);
    content->setTopLeftPosition (0, 0);
    lastContentWidth = content->getWidth();
    lastContentHeight = content->getHeight();
    content->addComponentListener (this);

    resizeButton = std::make_unique<ResizeButton> ([this] { return hiResMilliseconds(); });
    resizeButton->onClick = [this] { toggleMenu(); };
    addAndMakeVisible (*resizeButton);

    readSettings();
    scheduleScaleCheck();
}

Surface::~Surface()
{
    stopTimer();
    if (watchedTopLevel != nullptr)
        watchedTopLevel->removeComponentListener (this);
    dismissMenuNow();
    content->removeComponentListener (this);
    menu.reset();
    menuBox.reset();
    resizeButton.reset();
    onResize = nullptr;
    content.reset();
}

Surface::MenuBox* Surface::getMenuBox() const noexcept
{
    return dynamic_cast<MenuBox*> (menuBoxRef.getComponent());
}

//==============================================================================
juce::PropertiesFile::Options Surface::makeSettingsOptions() const
{
    return zelmora::ui::makeZelmoraOptions (settingsName, "settings");
}

juce::File Surface::getSettingsFile() const
{
    return zelmora::ui::getZelmoraSettingsFile (makeSettingsOptions());
}

// The framework's properties file would parse the file unguarded and wait on a FIFO.
void Surface::readSettings()
{
    const auto stored = zelmora::ui::readSettingValue (getSettingsFile(), "percent", {}).getIntValue();
    currentPercent = isStep (stored) ? stored : 100;
}

void Surface::writeSettings()
{
    zelmora::ui::writeSettingValue (getSettingsFile(), "percent", juce::String (confirmedPercent));
}

//==============================================================================
void Surface::applyScale (int percent, bool persist)
{
    const auto wasKept = std::exchange (keptPercent, 0) != 0;

    int s = 75;
    if (isStep (percent))
    {
        for (auto step : { 100, 150, 200 })
            if (percent >= step && fitsOnScreen (step))
                s = step;
    }
    else
    {
        s = fitsOnScreen (100) ? 100 : 75;
    }

    pendingPercent = s;
    persistPending = persist;
    matchedOnce = false;
    requestTime = millisecondCounter();

    if (wasKept)
        resized();
    if (onResize)
        onResize (scaled (s, content->getWidth()), scaled (s, content->getHeight()));
}

bool Surface::hasNativeWindow()
{
    auto* top = getTopLevelComponent();
    return top != nullptr && top->isOnDesktop() && top->getPeer() != nullptr;
}

std::function<std::vector<Surface::Screen>()>& Surface::screenSource()
{
    static std::function<std::vector<Screen>()> source = [] {
        std::vector<Screen> list;
        for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
            list.push_back ({ d.totalArea, d.userArea, d.isMain });
        return list;
    };
    return source;
}

std::vector<Surface::Screen> Surface::currentScreens() const
{
    auto& source = screenSource();
    return source ? source() : std::vector<Screen>();
}

bool Surface::fitsOnScreen (int percent)
{
    return fitsOnScreen (percent, isShowing());
}

bool Surface::fitsOnScreen (int percent, bool onScreen)
{
    const auto list = currentScreens();
    if (list.empty())
        return true;

    const Screen* screen = nullptr;
    double hostScale = 1.0;

    if (! onScreen || ! hasNativeWindow())
    {
        // Not on screen yet (a stored scale is applied before the window shows): judge by
        // the primary display, so a scale that does not fit is never shown first.
        for (const auto& s : list)
            if (s.isMain)
                screen = &s;
        if (screen == nullptr)
            screen = &list.front();
    }
    else
    {
        const auto bounds = getScreenBounds();
        if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
            return true;

        int best = -1;
        for (const auto& s : list)
        {
            const auto area = s.totalArea.getIntersection (bounds);
            const auto size = area.getWidth() * area.getHeight();
            if (size >= best)
            {
                best = size;
                screen = &s;
            }
        }
        if (getWidth() > 0)
            hostScale = (double) bounds.getWidth() / (double) getWidth();
    }

    const auto availW = (double) juce::jmax (screen->userArea.getWidth() - 32, 0);
    const auto availH = (double) juce::jmax (screen->userArea.getHeight() - 72, 0);
    return availW * 100.0 >= percent * content->getWidth() * hostScale
        && availH * 100.0 >= percent * content->getHeight() * hostScale;
}

int Surface::detectHostScale()
{
    auto* wrapper = getParentComponent();
    if (wrapper == nullptr || wrapper->getParentComponent() == nullptr || ! hasNativeWindow())
        return 0;

    auto aw = wrapper->getWidth(), ah = wrapper->getHeight();
    if (dynamic_cast<juce::AudioProcessorEditor*> (wrapper) != nullptr)
    {
        const auto* parent = wrapper->getParentComponent();
        const auto area = wrapper->getLocalArea (parent, parent->getLocalBounds());
        // The Standalone window's parent is taller by its "input muted" bar: the wrapper's
        // own size is what the host shows then.
        const bool barAbove = std::abs (area.getWidth() - aw) <= 1 && area.getHeight() > ah;
        if (! barAbove)
        {
            aw = area.getWidth();
            ah = area.getHeight();
        }
    }

    for (auto s : steps)
    {
        const auto w = scaled (s, content->getWidth()), h = scaled (s, content->getHeight());
        if (std::abs (aw - w) <= 1 && std::abs (ah - h) <= 1
            && wrapper->getWidth() == w && wrapper->getHeight() == h)
            return s;
    }
    return 0;
}

//==============================================================================
void Surface::resized()
{
    const auto bw = content->getWidth(), bh = content->getHeight();
    if (bw < 1 || bh < 1)
        return;
    auto k = juce::jmin ((float) getWidth() / (float) bw, (float) getHeight() / (float) bh);
    // A kept step stays until the host gives the window another size.
    if (keptPercent != 0 && getLocalBounds() != keptIn)
        keptPercent = 0;
    if (keptPercent != 0)
        k = juce::jmin (k, (float) keptPercent / 100.0f);
    // A step asked for shows at once, also while the host's window is still larger than it.
    if (pendingPercent != 0)
        k = juce::jmin (k, (float) pendingPercent / 100.0f);
    const auto transform = juce::AffineTransform::scale (k);
    content->setTransform (transform);
    resizeButton->setTransform (transform);
    resizeButton->setBounds (bw - 36, bh - 34, 28, 28);
    scheduleScaleCheck();
}

void Surface::parentHierarchyChanged()
{
    watchTopLevel();
    scheduleScaleCheck();
}

void Surface::watchTopLevel()
{
    auto* top = getTopLevelComponent();
    if (top == this || top == watchedTopLevel.getComponent())
        return;
    if (watchedTopLevel != nullptr)
        watchedTopLevel->removeComponentListener (this);
    watchedTopLevel = top;
    if (top != nullptr)
        top->addComponentListener (this);
}

void Surface::componentVisibilityChanged (juce::Component& c)
{
    if (&c == watchedTopLevel.getComponent())
        scheduleScaleCheck();
}

void Surface::componentBeingDeleted (juce::Component& c)
{
    if (&c == watchedTopLevel.getComponent())
    {
        c.removeComponentListener (this);
        watchedTopLevel = nullptr;
    }
}

juce::Rectangle<int> Surface::keepFrameInside (juce::Rectangle<int> frame, juce::Rectangle<int> usableArea)
{
    if (usableArea.isEmpty())
        return frame;
    auto x = juce::jmin (frame.getX(), usableArea.getRight() - frame.getWidth());
    auto y = juce::jmin (frame.getY(), usableArea.getBottom() - frame.getHeight());
    x = juce::jmax (x, usableArea.getX());
    y = juce::jmax (y, usableArea.getY());
    return frame.withPosition (x, y);
}

void Surface::keepWindowOnScreen()
{
    auto* top = watchedTopLevel.getComponent();
    auto* peer = top != nullptr ? top->getPeer() : nullptr;
    if (! ownsWindow || peer == nullptr || ! top->isOnDesktop())
        return;

    const auto list = currentScreens();
    if (list.empty())
        return;

    const auto frameSize = peer->getFrameSizeIfPresent();
    const auto border = frameSize ? *frameSize : juce::BorderSize<int>();
    const auto frame = border.addedTo (top->getScreenBounds());
    const Screen* screen = &list.front();
    int best = -1;
    for (const auto& s : list)
    {
        const auto area = s.totalArea.getIntersection (frame);
        if (area.getWidth() * area.getHeight() > best)
        {
            best = area.getWidth() * area.getHeight();
            screen = &s;
        }
    }

    const auto placed = keepFrameInside (frame, screen->userArea);
    if (placed != frame)
        top->setTopLeftPosition (placed.getX() + border.getLeft(), placed.getY() + border.getTop());
}

void Surface::componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized)
{
    if (menuBoxRef != nullptr && &c == menuBoxRef.getComponent())
    {
        placeMenuBox();
        return;
    }
    if (&c == watchedTopLevel.getComponent())
    {
        if (wasResized)
            keepWindowOnScreen();
        if (wasMoved || wasResized)
            scheduleScaleCheck();
        return;
    }
    if (&c != content.get() || ! wasResized)
        return;
    if (c.getWidth() == lastContentWidth && c.getHeight() == lastContentHeight)
        return;

    lastContentWidth = c.getWidth();
    lastContentHeight = c.getHeight();
    dismissMenuNow();
    scheduleScaleCheck();
    const auto p = pendingPercent != 0 ? pendingPercent : confirmedPercent != 0 ? confirmedPercent : currentPercent;
    applyScale (p, persistPending);
    resized();
}

void Surface::scheduleScaleCheck()
{
    // A fading menu keeps its frame rate; the fade's end starts the scale checks.
    if (menuBoxRef != nullptr && (menuState == 1 || menuState == 3) && isTimerRunning())
        return;
    if (! isTimerRunning() || getTimerInterval() != scaleCheckMs)
        startTimer (scaleCheckMs);
}

void Surface::timerCallback()
{
    // The one question per tick whether the surface is on screen (on Linux a round trip to the X
    // server only after the window manager changed the window's state).
    const auto onScreen = isShowing();
    if (menuBoxRef != nullptr)
        menuTick (onScreen);
    // The scale is checked at its own pace: two frames of a fade are not two sightings of a size.
    const auto fading = menuBoxRef != nullptr && (menuState == 1 || menuState == 3);
    const auto settled = ! fading && scaleTick (onScreen);
    zelmora::ui::dispatchQueuedWindowEvents();

    if (menuBoxRef != nullptr)
        return;
    if (! onScreen || ! hasNativeWindow())
        startTimer (hiddenCheckMs); // shown later without a notice: a window added to the desktop tells no child
    else if (settled && getTimerInterval() != displayCheckMs)
        startTimer (displayCheckMs); // a host's window moved to another display tells the editor nothing
}

bool Surface::scaleTick (bool onScreen)
{
    if (! onScreen || ! hasNativeWindow())
        return false;

    auto a = detectHostScale();

    if (pendingPercent != 0)
    {
        if (a == pendingPercent)
        {
            if (! matchedOnce)
            {
                matchedOnce = true;
                return false;
            }
            confirmedPercent = currentPercent = a;
            pendingPercent = 0;
            if (persistPending)
                writeSettings();
            persistPending = false;
        }
        else
        {
            matchedOnce = false;
            if (millisecondCounter() - requestTime < 1500u)
                return false;
            const auto asked = std::exchange (pendingPercent, 0);
            if (keepInsideHostWindow (asked, std::exchange (persistPending, false)))
                return true;
            if (a != 0)
                confirmedPercent = a;
            else
                a = confirmedPercent;
            if (a != 0 && onResize)
                onResize (scaled (a, content->getWidth()), scaled (a, content->getHeight()));
        }
    }
    else if (a != 0 && keptPercent == 0)
    {
        confirmedPercent = a;
    }

    if (confirmedPercent > 75 && ! fitsOnScreen (confirmedPercent, onScreen) && ! fallbackDone)
    {
        fallbackDone = true;
        closeMenu();
        applyScale (confirmedPercent, false);
        return false;
    }
    if (confirmedPercent != 0 && fitsOnScreen (confirmedPercent, onScreen))
        fallbackDone = false;
    return pendingPercent == 0;
}

// A host whose window did not shrink to a smaller step (jalv, Ardour's LV2 window) shows the
// editor at that step at the window's top left, and the step is the one chosen, stored as such.
bool Surface::keepInsideHostWindow (int percent, bool persist)
{
    const auto w = scaled (percent, content->getWidth()), h = scaled (percent, content->getHeight());
    if (percent == 0 || w > getWidth() || h > getHeight() || (w == getWidth() && h == getHeight()))
        return false;

    keptPercent = confirmedPercent = currentPercent = percent;
    keptIn = getLocalBounds();
    if (persist)
        writeSettings();
    resized();
    return true;
}

//==============================================================================
Editor::Editor (juce::AudioProcessor& p, std::unique_ptr<juce::AudioProcessorEditor> main,
                const juce::String& name, const juce::Font& font)
    : juce::AudioProcessorEditor (p),
      mainEditor (main.get())
{
    surface = std::make_unique<Surface> (std::make_unique<EditorHolder> (std::move (main)), name, font,
                                         [this] (int w, int h) { setBounds (getX(), getY(), w, h); });
    setOpaque (true);
    addAndMakeVisible (*surface);
    surface->ownsWindow = p.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    surface->applyScale (surface->getCurrentPercent(), false);

    // Hosts that embed the LV2 editor's window read from it the smallest and largest size they
    // may give it; the surface shows the main editor scaled to fit. A VST3 host keeps a resizable
    // view at least at its first size, so the scale menu could not make it smaller, and the
    // Standalone's window stays at the sizes of the scale menu.
    if (p.wrapperType == juce::AudioProcessor::wrapperType_LV2)
    {
        const auto& content = surface->getContent();
        setResizeLimits (scaledLimit (minimumPercent, content.getWidth()), scaledLimit (minimumPercent, content.getHeight()),
                         scaledLimit (maximumPercent, content.getWidth()), scaledLimit (maximumPercent, content.getHeight()));
    }
    startTimer (200);
}

Editor::~Editor()
{
    stopTimer();
    surface.reset();
}

void Editor::resized()
{
    surface->setBounds (getLocalBounds());
}

void Editor::paint (juce::Graphics& g)
{
    auto& content = surface->getContent();
    g.excludeClipRegion (getLocalArea (&content, content.getLocalBounds()).reduced (1));
    g.fillAll (background);
}

void Editor::setControlHighlight (juce::AudioProcessorEditor::ParameterControlHighlightInfo info)
{
    mainEditor->setControlHighlight (info);
}

int Editor::getControlParameterIndex (juce::Component& c)
{
    return mainEditor->getControlParameterIndex (c);
}

bool Editor::supportsHostMIDIControllerPresence (bool available)
{
    return mainEditor->supportsHostMIDIControllerPresence (available);
}

void Editor::timerCallback()
{
    // The wrapper sets its context before adding the editor to its window.
    mainEditor->setHostContext (getHostContext());
    if (getParentComponent() != nullptr)
        stopTimer();
}

void Editor::parentHierarchyChanged()
{
    mainEditor->setHostContext (getHostContext());
    startTimer (200);
}
} // namespace zlmRescale
