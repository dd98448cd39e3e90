/*
 * Runs the corner button and the pop-up list of scale steps, with their hover and opening fades.
 * `menuState` is the shared thread through it: 0 no menu, 1 fading in, 2 open, 3 fading out.
 * `toggleMenu` decides whether a click opens or closes, `openMenu` builds or reuses the box, and
 * `menuTick` moves the alpha on and ends each fade. `closeMenu` only starts the fade-out;
 * `dismissMenuNow` destroys the box and is also the way out when the editor leaves the screen. A
 * chosen row closes the menu first and then calls `applyScale`.
 */
#include "ui/ScaleMenu.h"

namespace zlmRescale
{
namespace
{
constexpr double fadeMs = 250.0;
constexpr int menuWidth = 80;
constexpr int rowHeight = 32;

juce::Path makeResizeIcon()
{
    juce::Path p;
    p.startNewSubPath (4, 10);
    p.lineTo (4, 4);
    p.lineTo (10, 4);
    p.startNewSubPath (4, 4);
    p.lineTo (10, 10);
    p.startNewSubPath (20, 14);
    p.lineTo (20, 20);
    p.lineTo (14, 20);
    p.startNewSubPath (20, 20);
    p.lineTo (14, 14);
    return p;
}
} // namespace

//==============================================================================
Surface::ResizeButton::ResizeButton (std::function<double()> c)
    : juce::Button ("Interface size"), clock (std::move (c)), icon (makeResizeIcon())
{
    setTooltip ("Interface size");
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

Surface::ResizeButton::~ResizeButton()
{
    stopTimer();
}

// Called from the mouse handlers, from the surface and from every paint. The early return on an
// unchanged target is what keeps those repeated calls from restarting a running fade. A reversed
// fade starts at the level reached so far, so the icon doesn't jump.
void Surface::ResizeButton::updateHoverTarget()
{
    const float target = menuOpen || isMouseOverOrDragging() || isDown() ? 1.0f : 0.0f;
    if (target == hover.target)
        return;
    hover.retarget (target);
    hoverStart = clock();
    startTimer (16);
}

void Surface::ResizeButton::timerCallback()
{
    const bool ended = hover.advance (clock() - hoverStart);
    repaint();
    if (ended)
        stopTimer();
}

void Surface::ResizeButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    updateHoverTarget();
}

void Surface::ResizeButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    updateHoverTarget();
}

void Surface::ResizeButton::mouseDown (const juce::MouseEvent& e)
{
    // Records that the press reached this button. A press blocked while the menu is modal never
    // gets here, though its release still can.
    pressedHere = true;
    juce::Button::mouseDown (e);
}

void Surface::ResizeButton::mouseDrag (const juce::MouseEvent& e)
{
    if (pressedHere)
        juce::Button::mouseDrag (e);
}

void Surface::ResizeButton::mouseUp (const juce::MouseEvent& e)
{
    // Cleared before the click runs, because the click handler may delete this button; the safe
    // pointer then keeps the last step from touching it.
    const bool wasPressedHere = std::exchange (pressedHere, false);
    const juce::Component::SafePointer<ResizeButton> self (this);
    if (wasPressedHere)
        juce::Button::mouseUp (e);
    else
        setState (isMouseOver() ? buttonOver : buttonNormal);
    if (self != nullptr)
        updateHoverTarget();
}

void Surface::ResizeButton::paintButton (juce::Graphics& g, bool, bool)
{
    updateHoverTarget();
    const auto area = getLocalBounds().toFloat().reduced (6.0f);
    const auto iconBounds = icon.getBounds().expanded (0.875f);
    const auto transform = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                               .getTransformToFit (iconBounds, area.withSizeKeepingCentre ((float) getWidth() - 12.0f,
                                                                                           (float) getHeight() - 12.0f));
    // Alpha runs from 0.72 at rest to 1.0 at full hover; half way through the fade it is 0.86.
    g.setColour (juce::Colours::white.withAlpha (0.72f + 0.28f * hover.level));
    g.strokePath (icon, juce::PathStrokeType (1.75f), transform);
}

//==============================================================================
void Surface::Menu::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff383838));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
}

//==============================================================================
Surface::Row::Row (const juce::String& name, const juce::Font& f, tonvik::MillisecondClock c)
    : juce::Button (name), font (f), clock (std::move (c))
{
    setWantsKeyboardFocus (false);
}

Surface::Row::~Row()
{
    stopTimer();
}

void Surface::Row::fadeHoverTo (float target)
{
    hover.retarget (target);
    hoverStart = clock();
    startTimer (16);
}

void Surface::Row::timerCallback()
{
    // Unsigned difference: the counter may wrap between the two stamps.
    const bool ended = hover.advance ((double) (juce::uint32) (clock() - hoverStart));
    repaint();
    if (ended)
        stopTimer();
}

void Surface::Row::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    fadeHoverTo (1.0f);
}

void Surface::Row::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    fadeHoverTo (0.0f);
}

void Surface::Row::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (hover.level > 0.0f)
    {
        juce::Path p;
        // The corner flags round the top of the first row and the bottom of the last, so the
        // highlight is square between neighbours. A single row is rounded at all four corners.
        p.addRoundedRectangle (0.0f, 0.0f, w, h, 12.0f, 12.0f, isFirst, isFirst, isLast, isLast);
        g.setColour (juce::Colour (0xff4c4c4c).withAlpha (juce::jmin (1.0f, hover.level)));
        g.fillPath (p);
    }

    auto textColour = juce::Colour (otherText);
    if (isCurrent)
    {
        g.setColour (juce::Colour (markerColour));
        // Centres the 16 pixel marker vertically: in a 32 pixel row it starts at y = 8.
        g.fillRoundedRectangle (10.0f, (h - 16.0f) / 2.0f, 2.0f, 16.0f, 1.0f);
        textColour = juce::Colour (currentText);
    }
    g.setColour (textColour);
    g.setFont (font);
    g.drawText (getName(), getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
Surface::MenuBox::MenuBox (Surface& s, juce::Component& menu, juce::Rectangle<int> area, juce::Component* parent)
    : juce::CallOutBox (menu, area, parent), surface (s)
{
}

// Escape is consumed here; other keys return false and stay available to the parent components.
bool Surface::MenuBox::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        surface.closeMenu();
        return true;
    }
    return false;
}

// A click outside the box starts the fade-out instead of the call-out box's own dismissal.
void Surface::MenuBox::inputAttemptWhenModal()
{
    surface.closeMenu();
}

//==============================================================================
void Surface::toggleMenu()
{
    if (menuState == 1 || menuState == 2)
    {
        closeMenu();
        return;
    }
    if (pendingPercent != 0)
        return;
    // Dialogs of the main editor are not modal to the framework: ask the editor.
    if (isDialogOpen && isDialogOpen())
        return;
    if (auto* modal = juce::Component::getCurrentlyModalComponent(); modal != nullptr && modal != menuBoxRef.getComponent())
        return;
    openMenu();
}

void Surface::openMenu()
{
    std::vector<int> list;
    for (auto s : steps)
        if (fitsOnScreen (s))
            list.push_back (s);
    // Keeps the menu from being empty when no step fits. The 75 % row is then shown disabled,
    // since the same fit test sets its enabled state below.
    if (list.empty())
        list.push_back (75);

    // A finished fade-out destroys the menu, so reuse serves a reopening while the old box is
    // still fading. The rows must show the same steps in the same order; a changed display forces
    // a rebuild.
    bool reuse = menuBoxRef != nullptr && menu != nullptr && menu->rows.size() == list.size();
    if (reuse)
        for (size_t i = 0; i < list.size(); ++i)
            reuse = reuse && menu->rows[i]->getName() == juce::String (list[i]) + "%";

    if (! reuse)
    {
        dismissMenuNow();
        menu = std::make_unique<Menu>();
        // Four rows give 4 * 32 + 8 = 136 pixels, with 4 pixels above the first row and 4 below
        // the last.
        menu->setBounds (0, 0, menuWidth, rowHeight * (int) list.size() + 8);
        for (size_t i = 0; i < list.size(); ++i)
        {
            const auto step = list[i];
            auto row = std::make_unique<Row> (juce::String (step) + "%", font, [this] { return millisecondCounter(); });
            row->isFirst = i == 0;
            row->isLast = i == list.size() - 1;
            row->setBounds (0, rowHeight * (int) i + 4, menuWidth, rowHeight);
            // Clicks during the fade-out are ignored. The surface is reached through a weak
            // reference and checked again after `closeMenu`, and the fit is tested anew because
            // the display may have changed since the list was built.
            row->onClick = [weakSurface = juce::WeakReference<Surface> (this), step] {
                auto weak = weakSurface;
                if (weak == nullptr || (weak->menuState != 1 && weak->menuState != 2))
                    return;
                weak->closeMenu();
                if (weak != nullptr && weak->fitsOnScreen (step))
                    weak->applyScale (step, true);
            };
            menu->addAndMakeVisible (*row);
            menu->rows.push_back (std::move (row));
        }

        menuBox = std::make_unique<MenuBox> (*this, *menu, resizeButton->getBounds(), content.get());
        menuBox->setLookAndFeel (menuLook.get());
        menuBox->setArrowSize (0.0f);
        // A new box starts transparent, so the fade set up below begins at 0; a reused one
        // continues from its present alpha.
        menuBox->setAlpha (0.0f);
        menuBoxRef = menuBox.get();
        menuBox->addComponentListener (this);
        placeMenuBox();
    }

    for (auto& row : menu->rows)
    {
        // The step is read back from the row's name: "150%" gives 150. The marker follows the
        // confirmed scale, not one that is merely requested.
        const auto step = row->getName().getIntValue();
        row->isCurrent = step == confirmedPercent;
        row->setEnabled (fitsOnScreen (step));
        row->repaint();
    }

    auto* box = getMenuBox();
    box->setInterceptsMouseClicks (true, true);
    box->setVisible (true);
    // A box reopened before the deferred exit in `closeMenu` has run is still modal and must not
    // enter that state twice.
    if (! box->isCurrentlyModal (false))
        box->enterModalState (true, nullptr, false);

    menuState = 1;
    resizeButton->menuOpen = true;
    updateButtonHover();
    fadeFrom = box->getAlpha();
    fadeTo = 1.0f;
    fadeStart = hiResMilliseconds();
    startTimer (16);
}

void Surface::placeMenuBox()
{
    auto* box = getMenuBox();
    if (box == nullptr)
        return;
    // Places the 80 pixel menu 4 pixels left of the button and 8 above the bottom of the content,
    // in the content's unscaled coordinates.
    const juce::Rectangle<int> wanted (resizeButton->getX() - 84, content->getHeight() - box->getHeight() - 8,
                                       menuWidth, box->getHeight());
    if (box->getBounds() != wanted)
        box->setBounds (wanted);
}

void Surface::updateButtonHover()
{
    resizeButton->updateHoverTarget();
    resizeButton->repaint();
}

void Surface::closeMenu()
{
    auto* box = getMenuBox();
    if (box == nullptr || menuState == 0 || menuState == 3)
        return;

    // Mouse clicks are switched off at once, so the fading box can't take another choice. Closed
    // from alpha 0.4, it fades from 0.4 to 0 over the full 250 ms.
    menuState = 3;
    box->setInterceptsMouseClicks (false, false);
    resizeButton->menuOpen = false;
    updateButtonHover();
    fadeFrom = box->getAlpha();
    fadeTo = 0.0f;
    fadeStart = hiResMilliseconds();
    startTimer (16);

    // Leaving the modal state is deferred so that the click which closed the menu isn't passed on
    // to the component under it. If the menu was reopened meanwhile, the state is no longer 3 and
    // the box stays modal.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<Surface> (this)] {
        if (weak == nullptr || weak->menuState != 3)
            return;
        if (auto* b = weak->getMenuBox())
            b->exitModalState (0);
    });
}

void Surface::dismissMenuNow()
{
    if (auto* box = getMenuBox())
    {
        // The listener goes first, so that hiding the box doesn't call back into this surface. The
        // look-and-feel is detached while both objects still exist.
        box->removeComponentListener (this);
        box->setLookAndFeel (nullptr);
        box->exitModalState (0);
        box->setVisible (false);
        menuBoxRef = nullptr;
    }
    // The box refers to the menu without owning it, so it is destroyed first.
    menuBox.reset();
    menu.reset();
    menuState = 0;
    if (resizeButton != nullptr)
    {
        resizeButton->menuOpen = false;
        updateButtonHover();
    }
}

void Surface::menuTick (bool onScreen)
{
    if (! onScreen)
    {
        dismissMenuNow();
        return;
    }

    auto* box = getMenuBox();
    if (menuState == 1 || menuState == 3)
    {
        // Clamping makes a late tick land exactly on the final alpha. A fade-in at 125 ms has t =
        // 0.5 and shows alpha 0.5 if it began at 0.
        const auto t = (float) juce::jlimit (0.0, 1.0, (hiResMilliseconds() - fadeStart) / fadeMs);
        box->setAlpha (fadeFrom + t * (fadeTo - fadeFrom));
        if (t >= 1.0f)
        {
            if (menuState == 3)
                dismissMenuNow();
            else
                menuState = 2;
            // The fast 16 ms timer is needed only for the fade; afterwards the surface returns to
            // its slower checks.
            startTimer (scaleCheckMs);
        }
    }
    else if (menuState == 2 && ! box->isCurrentlyModal (false))
    {
        closeMenu();
    }
}
} // namespace zlmRescale
