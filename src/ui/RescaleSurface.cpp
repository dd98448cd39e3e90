#include "ui/RescaleSurface.h"

#include "ui/ScaleMenu.h"
#include "ui/SettingsLocation.h"

namespace zlmRescale
{
namespace
{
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
    startTimer (200);
}

Surface::~Surface()
{
    stopTimer();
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
    const auto list = currentScreens();
    if (list.empty())
        return true;

    const Screen* screen = nullptr;
    double hostScale = 1.0;

    if (! isShowing() || ! hasNativeWindow())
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
    const auto k = juce::jmin ((float) getWidth() / (float) bw, (float) getHeight() / (float) bh);
    const auto transform = juce::AffineTransform::scale (k);
    content->setTransform (transform);
    resizeButton->setTransform (transform);
    resizeButton->setBounds (bw - 36, bh - 34, 28, 28);
}

void Surface::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    if (menuBoxRef != nullptr && &c == menuBoxRef.getComponent())
    {
        placeMenuBox();
        return;
    }
    if (&c != content.get() || ! wasResized)
        return;
    if (c.getWidth() == lastContentWidth && c.getHeight() == lastContentHeight)
        return;

    lastContentWidth = c.getWidth();
    lastContentHeight = c.getHeight();
    dismissMenuNow();
    startTimer (200);
    const auto p = pendingPercent != 0 ? pendingPercent : confirmedPercent != 0 ? confirmedPercent : currentPercent;
    applyScale (p, persistPending);
    resized();
}

void Surface::timerCallback()
{
    if (menuBoxRef != nullptr)
        menuTick();
    scaleTick();
}

void Surface::scaleTick()
{
    if (! isShowing() || ! hasNativeWindow())
        return;

    auto a = detectHostScale();

    if (pendingPercent != 0)
    {
        if (a == pendingPercent)
        {
            if (! matchedOnce)
            {
                matchedOnce = true;
                return;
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
                return;
            pendingPercent = 0;
            persistPending = false;
            if (a != 0)
                confirmedPercent = a;
            else
                a = confirmedPercent;
            if (a != 0 && onResize)
                onResize (scaled (a, content->getWidth()), scaled (a, content->getHeight()));
        }
    }
    else if (a != 0)
    {
        confirmedPercent = a;
    }

    if (confirmedPercent > 75 && ! fitsOnScreen (confirmedPercent) && ! fallbackDone)
    {
        fallbackDone = true;
        closeMenu();
        applyScale (confirmedPercent, false);
        return;
    }
    if (confirmedPercent != 0 && fitsOnScreen (confirmedPercent))
        fallbackDone = false;
}

//==============================================================================
Editor::Editor (juce::AudioProcessor& p, std::unique_ptr<juce::AudioProcessorEditor> main,
                const juce::String& name, const juce::Font& font)
    : juce::AudioProcessorEditor (p),
      mainEditor (main.get())
{
    surface = std::make_unique<Surface> (std::make_unique<EditorHolder> (std::move (main)), name, font,
                                         [this] (int w, int h) { setBounds (getX(), getY(), w, h); });
    addAndMakeVisible (*surface);
    surface->applyScale (surface->getCurrentPercent(), false);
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
    mainEditor->setHostContext (getHostContext());
}
} // namespace zlmRescale
