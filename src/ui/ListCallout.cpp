/*
 * Shows presets, folders and actions as a list on a card and turns clicks into the caller's
 * callbacks. `allRows` keeps the full list, while `visibleRows` is the part left after closed
 * folders are folded away; row numbers in painting, clicking and selecting refer to the latter. A
 * folder click changes the folder state and then runs `applyHeightToMatchRows`, which rebuilds the
 * visible rows, the size, the scroll position and the selection together. `HoverListBox` adds the
 * row under the pointer, which the painting reads for its highlight.
 */
#include "ui/ListCallout.h"

#include "state/PresetManager.h"
#include "ui/CardPainter.h"
#include "ui/EmbeddedFonts.h"
#include "ui/FallbackText.h"

namespace ZlmDialog
{
namespace
{
const CardStyle& calloutCardStyle()
{
    // Built on the first paint and shared by later ones.
    static const CardStyle style = [] {
        CardStyle s;
        s.shadow1Colour = juce::Colour (0x4c000000);
        s.shadow1Blur = 36;
        s.shadow1Spread = 5.0f;
        s.shadow1OffsetY = 10.0f;
        s.shadow2Colour = juce::Colour (0x246e6e6e);
        s.shadow2Blur = 24;
        s.shadow2Spread = 2.0f;
        s.shadow2OffsetY = 2.0f;
        s.fillTop = juce::Colour (0xe6646464);
        s.fillBottom = juce::Colour (0xd63d3d3d);
        s.outlineColour = juce::Colour (0x2effffff);
        s.sheenColour = juce::Colour (0x08ffffff);
        s.shadeColour = juce::Colour (0x2e000000);
        s.cornerRadius = 12.0f;
        s.outlineWidth = 1.0f;
        return s;
    }();
    return style;
}

// Strokes a folder outline inside a square of side `s`: the tab rises to 18% from the top and the
// body starts at 33%. The corner radius is 18% of the side but 3 at most, so a side of 20 gives 3
// instead of 3.6. An open folder is drawn brighter, not in another shape.
void drawFolderIcon (juce::Graphics& g, float x0, float y0, float s, bool open)
{
    const auto r = juce::jmin (0.18f * s, 3.0f);
    juce::Path p;
    p.startNewSubPath (x0 + r, y0 + 0.33f * s);
    p.lineTo (x0 + 0.1f * s, y0 + 0.33f * s);
    p.lineTo (x0 + 0.2f * s, y0 + 0.18f * s);
    p.lineTo (x0 + 0.65f * s, y0 + 0.18f * s);
    p.lineTo (x0 + 0.75f * s, y0 + 0.33f * s);
    p.lineTo (x0 + s - r, y0 + 0.33f * s);
    p.quadraticTo (x0 + s, y0 + 0.33f * s, x0 + s, y0 + 0.33f * s + r);
    p.lineTo (x0 + s, y0 + s - r);
    p.quadraticTo (x0 + s, y0 + s, x0 + s - r, y0 + s);
    p.lineTo (x0 + r, y0 + s);
    p.quadraticTo (x0, y0 + s, x0, y0 + s - r);
    p.lineTo (x0, y0 + 0.33f * s + r);
    p.quadraticTo (x0, y0 + 0.33f * s, x0 + r, y0 + 0.33f * s);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (open ? 0xe6 : 0x73)));
    g.strokePath (p, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void fillHighlight (juce::Graphics& g, int w, int h, juce::Colour colour)
{
    g.setColour (colour);
    // Inset by 4 at the sides and 2 above and below, which leaves a gap of 4 between the
    // highlights of neighbouring rows. The sizes stop at 0 for very small rows.
    g.fillRoundedRectangle (4.0f, 2.0f, (float) juce::jmax (w - 8, 0), (float) juce::jmax (h - 4, 0), 12.0f);
}
} // namespace

//==============================================================================
HoverListBox::HoverListBox (const juce::String& name, juce::ListBoxModel* model)
    : juce::ListBox (name, model)
{
}

// The content component belongs to the base class, so the listener goes before the base destructor
// runs.
HoverListBox::~HoverListBox()
{
    if (listeningToContent)
        if (auto* content = getViewport()->getViewedComponent())
            content->removeMouseListener (this);
}

void HoverListBox::resized()
{
    juce::ListBox::resized();
    // Rows are components of their own and receive the mouse events themselves. Listening to the
    // content with its children brings those events here; the flag keeps a later resize from
    // adding the listener again.
    if (! listeningToContent)
        if (auto* content = getViewport()->getViewedComponent())
        {
            content->addMouseListener (this, true);
            listeningToContent = true;
        }
}

// Turns a point in this component into a row number, or -1 beside the list, above the viewport or
// past the last row. With a row height of 30, a scroll of 60 and a point 10 below the viewport's
// top, (10 + 60) / 30 gives row 2.
int HoverListBox::rowAtPoint (juce::Point<int> p)
{
    auto* viewport = getViewport();
    if (! juce::isPositiveAndBelow (p.x, getWidth()) || p.y < viewport->getY())
        return -1;
    const auto row = (p.y - viewport->getY() + viewport->getViewPositionY()) / getRowHeight();
    return juce::isPositiveAndBelow (row, getModel() != nullptr ? getModel()->getNumRows() : 0) ? row : -1;
}

void HoverListBox::repaintRowIfValid (int row)
{
    if (row >= 0)
        repaint (getRowPosition (row, true));
}

void HoverListBox::updateHover (const juce::MouseEvent& e)
{
    // Events also come from the rows, in their own coordinates.
    const auto row = rowAtPoint (e.getEventRelativeTo (this).getPosition());
    // Moves within one row stop here; crossing into another repaints just the row left and the row
    // entered.
    if (row == hoveredRow)
        return;
    repaintRowIfValid (hoveredRow);
    hoveredRow = row;
    repaintRowIfValid (hoveredRow);
}

void HoverListBox::mouseMove (const juce::MouseEvent& e)
{
    juce::ListBox::mouseMove (e);
    updateHover (e);
}

void HoverListBox::mouseDrag (const juce::MouseEvent& e)
{
    juce::ListBox::mouseDrag (e);
    updateHover (e);
}

void HoverListBox::mouseExit (const juce::MouseEvent& e)
{
    juce::ListBox::mouseExit (e);
    repaintRowIfValid (hoveredRow);
    hoveredRow = -1;
}

void HoverListBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* content = getViewport()->getViewedComponent();
    // Smooth wheel events from the content also arrive through the listener added in `resized`,
    // and passing them on would scroll twice. Stepped wheels, and events from outside the content,
    // go on to the base class.
    if (wheel.isSmooth && content != nullptr
        && (e.originalComponent == content || content->isParentOf (e.originalComponent)))
        return; // the viewport has scrolled for it already
    juce::ListBox::mouseWheelMove (e, wheel);
}

//==============================================================================
const char* PresetCalloutContent::bannerText()
{
    return "Some factory presets couldn't be updated. If this continues, contact support.";
}

// `folders` may be null; otherwise it is used in place, not copied, so it has to outlive this
// content. Folder states have to be seeded before the rows are laid out, and the ticked row is
// looked up after that, because its number counts visible rows.
PresetCalloutContent::PresetCalloutContent (std::vector<Row> rows,
                                            std::function<void (const juce::String&)> pick,
                                            std::function<void()> save,
                                            std::function<void()> remove,
                                            bool canDelete,
                                            std::map<juce::String, bool>* folders,
                                            std::function<void()> dismiss)
    : visibleRows (rows),
      allRows (std::move (rows)),
      externalFolderState (folders),
      onDismiss (std::move (dismiss)),
      onPick (std::move (pick)),
      onSave (std::move (save)),
      onDelete (std::move (remove)),
      deleteEnabled (canDelete),
      list ("PresetList", this)
{
    setOpaque (false);
    setWantsKeyboardFocus (true);

    addChildComponent (banner);
    addAndMakeVisible (list);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x80ffffff));
    list.getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff383838));

    // `emplace` leaves an existing key alone, so a folder closed earlier stays closed when the
    // caller passes the same map again. New folders start open.
    for (const auto& row : allRows)
        if (row.type == Row::folder)
            folderState().emplace (folderKey (row), true);

    applyHeightToMatchRows();

    const auto ticked = firstSelectedVisibleItem();
    if (ticked >= 0)
    {
        list.selectRow (ticked, true, true);
        // The scrolling waits for the next `resized()`, which does it once the list has its
        // bounds.
        scrollToSelectionPending = true;
    }
}

PresetCalloutContent::~PresetCalloutContent()
{
    // The list's model is this object, so it is detached before the members are destroyed.
    list.setModel (nullptr);
}

std::map<juce::String, bool>& PresetCalloutContent::folderState()
{
    return externalFolderState != nullptr ? *externalFolderState : ownFolderState;
}

const std::map<juce::String, bool>& PresetCalloutContent::folderState() const
{
    return externalFolderState != nullptr ? *externalFolderState : ownFolderState;
}

// Folders without an id fall back to their label. Two folders with the same key open and close
// together.
juce::String PresetCalloutContent::folderKey (const Row& row)
{
    return row.id.isNotEmpty() ? row.id : row.label;
}

// A folder without a stored state counts as open; the toggle in `listBoxItemClicked` depends on
// the same rule.
bool PresetCalloutContent::isFolderExpanded (const Row& row) const
{
    const auto& state = folderState();
    const auto found = state.find (folderKey (row));
    return found == state.end() || found->second;
}

// Returns a position in `visibleRows`, or -1 when nothing is ticked or the ticked item sits in a
// closed folder.
int PresetCalloutContent::firstSelectedVisibleItem() const
{
    for (size_t i = 0; i < visibleRows.size(); ++i)
        if (visibleRows[i].type == Row::item && visibleRows[i].selected)
            return (int) i;
    return -1;
}

void PresetCalloutContent::selectTickedItem()
{
    const auto ticked = firstSelectedVisibleItem();
    if (ticked >= 0)
        list.selectRow (ticked, true, true);
    else
        list.deselectAllRows();
}

// Has to run after each change of folder state. It refills `visibleRows` from `allRows`, fits the
// height, and then restores what the refill disturbs: the scroll position and the selected row
// number.
void PresetCalloutContent::applyHeightToMatchRows()
{
    auto* viewport = list.getViewport();
    const auto remembered = viewport->getViewPosition();

    visibleRows.clear();
    // The list is flat, so an item belongs to the nearest folder above it and `open` carries that
    // folder's state along. Items before the first folder are shown, and separators and actions
    // stay visible even after a closed folder.
    bool open = true;
    for (const auto& row : allRows)
    {
        if (row.type == Row::folder)
        {
            open = isFolderExpanded (row);
            visibleRows.push_back (row);
        }
        else if (row.type != Row::item || open)
            visibleRows.push_back (row);
    }
    list.updateContent();

    // Shows ten rows at most and scrolls the rest. The extra 8 are the margins of 4 above and
    // below that `resized` leaves: with a row height of 30, 3 rows give 98 and 14 rows give 308.
    const auto height = juce::jmin (10, (int) visibleRows.size()) * rowHeight + 8;
    const auto width = preferredWidth > 0 ? preferredWidth : getWidth();

    if (auto* box = dynamic_cast<juce::CallOutBox*> (getParentComponent()))
    {
        // A `CallOutBox` places itself anew when its content changes size. A fixed position, used
        // when both coordinates are 0 or more, is therefore put back at once and again a moment
        // later; the safe pointer covers a box closed in between.
        setSize (width, height);
        box->setSize (width, height);
        if (calloutX >= 0 && calloutY >= 0)
        {
            box->setTopLeftPosition (calloutX, calloutY);
            juce::Component::SafePointer<juce::CallOutBox> weakBox (box);
            const juce::Point<int> at (calloutX, calloutY);
            juce::Timer::callAfterDelay (1, [weakBox, at] {
                if (weakBox != nullptr)
                    weakBox->setTopLeftPosition (at);
            });
        }
    }
    else
    {
        setSize (width, height);
    }

    auto y = remembered.y;
    // After a toggle the clicked folder goes to the top of the view, as far as the content's
    // length allows: row 4 at height 30 asks for y = 120. The key is used once, so other calls
    // keep the remembered position.
    if (scrollToFolderKey.isNotEmpty())
    {
        for (size_t i = 0; i < visibleRows.size(); ++i)
            if (visibleRows[i].type == Row::folder && folderKey (visibleRows[i]) == scrollToFolderKey)
                y = (int) i * rowHeight;
        scrollToFolderKey.clear();
    }
    viewport->setViewPosition (remembered.x, y);

    // Folding shifts the row numbers, so the old selection could now point at another row.
    selectTickedItem();
    repaint();
}

void PresetCalloutContent::resized()
{
    // Leaves 4 on each side, so both sizes lose 8, and neither goes below 0.
    const auto d = juce::jmax (getWidth() - 8, 0);
    const auto e = juce::jmax (getHeight() - 8, 0);

    if (PresetManager::factoryInstallFailed.load())
    {
        // Font and text come before the measurement, since the height depends on both.
        banner.setFont (makeMontserratFont (14.0f));
        banner.setColour (juce::Label::textColourId, juce::Colours::white);
        banner.setText (bannerText(), juce::dontSendNotification);
        // The banner takes half the inner height at most: with 100 available and 60 needed it gets
        // 50, and the list keeps the other 50.
        const auto b = juce::jmin (banner.getTextHeightForWidth (d), e / 2);
        banner.setBounds (4, 4, d, b);
        banner.setVisible (true);
        list.setBounds (4, 4 + b, d, e - b);
    }
    else
    {
        banner.setVisible (false);
        list.setBounds (4, 4, d, e);
    }

    if (scrollToSelectionPending)
    {
        // Cleared at once so that later resizes, such as those after a folder click, do not jump
        // back to the ticked item.
        scrollToSelectionPending = false;
        const auto ticked = firstSelectedVisibleItem();
        if (ticked >= 0)
        {
            list.selectRow (ticked, true, true);
            auto* viewport = list.getViewport();
            // Puts the row before the ticked one at the top, so some context stays in view: ticked
            // row 5 scrolls to row 4, and row 0 to the very top.
            viewport->setViewPosition (viewport->getViewPositionX(), ticked > 0 ? (ticked - 1) * rowHeight : 0);
        }
    }
}

void PresetCalloutContent::paint (juce::Graphics& g)
{
    paintCard (g, calloutCardStyle(), getLocalBounds().toFloat());
}

int PresetCalloutContent::getNumRows()
{
    return (int) visibleRows.size();
}

void PresetCalloutContent::paintListBoxItem (int rowNumber, juce::Graphics& g, int w, int h, bool rowIsSelected)
{
    // `ListBox` may ask for rows beyond the last one when it fills its height.
    if (! juce::isPositiveAndBelow (rowNumber, (int) visibleRows.size()))
        return;
    const auto& row = visibleRows[(size_t) rowNumber];
    const bool hovered = list.hoveredRow == rowNumber && row.enabled;
    const juce::Colour selectedFill (0xff1c1c1c), hoverFill (0xd98e8e8e);

    if (row.type == Row::item)
    {
        // Items go by the preset's own tick, not by the list's selection, so `rowIsSelected` has
        // no effect on them. The action rows below do use it, except a disabled delete, which
        // never gets the dark fill.
        if (row.selected)
            fillHighlight (g, w, h, selectedFill);
        else if (hovered)
            fillHighlight (g, w, h, hoverFill);
    }
    else if (row.type == Row::saveAction || row.type == Row::deleteAction)
    {
        if (rowIsSelected && ! (row.type == Row::deleteAction && ! deleteEnabled))
            fillHighlight (g, w, h, selectedFill);
        else if (hovered)
            fillHighlight (g, w, h, hoverFill);
    }

    const auto tw = juce::jmax (w - 20, 0);
    switch (row.type)
    {
        case Row::folder:
        {
            g.setFont (makeMontserratBoldFont (18.0f));
            g.setColour (juce::Colours::white);
            // The label stops short of the icon. At a width of 200, `tw` is 180: the text runs
            // from 10 to 164 and the icon's slot from 170 to 190.
            zelmora::ui::drawTextWithFallback (g, row.label, juce::Rectangle<int> { 10, 0, juce::jmax (tw - 26, 0), h }, juce::Justification::centredLeft, true);
            const auto iconX = (float) (tw - 10);
            const auto iconH = (float) juce::jmax (h - 12, 0);
            // The icon is at most 20 high and is centred in its slot. A row of height 30 leaves
            // 18, so it is drawn at 18 with 1 spare on each side.
            const auto s = juce::jmin (iconH, 20.0f);
            drawFolderIcon (g, iconX + (20.0f - s) / 2.0f, 6.0f + (iconH - s) / 2.0f, s, isFolderExpanded (row));
            break;
        }
        case Row::item:
        {
            g.setFont (makeMontserratFont17());
            if (row.selected)
            {
                // The tick is drawn in a box 16 wide, less where the row is too narrow, and the
                // label starts 10 after that width. The points are fractions of the inner area, so
                // the tick stretches with the row height.
                const auto box = juce::jmin (tw, 16);
                const auto sw = (float) juce::jmax (box - 4, 0);
                const auto sh = (float) juce::jmax (h - 12, 0);
                juce::Path tick;
                tick.startNewSubPath (12.0f + 0.15f * sw, 6.0f + 0.55f * sh);
                tick.lineTo (12.0f + 0.4f * sw, 6.0f + 0.8f * sh);
                tick.lineTo (12.0f + 0.85f * sw, 6.0f + 0.2f * sh);
                g.setColour (juce::Colours::white);
                g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
                zelmora::ui::drawTextWithFallback (g, "  " + row.label, juce::Rectangle<int> { box + 10, 0, tw - box, h }, juce::Justification::centredLeft, true);
            }
            else
            {
                g.setColour (row.enabled ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8) 0x59));
                // The leading blanks leave the tick's room free, so labels with and without a tick
                // start at about the same place.
                zelmora::ui::drawTextWithFallback (g, "       " + row.label, juce::Rectangle<int> { 10, 0, tw, h }, juce::Justification::centredLeft, true);
            }
            break;
        }
        case Row::separator:
            g.setColour (juce::Colours::black);
            g.fillRect (8, h / 2, juce::jmax (w - 16, 0), 1);
            break;
        case Row::saveAction:
            g.setFont (makeMontserratFont17());
            g.setColour (juce::Colours::white);
            g.drawText ("Save Preset", 10, 0, tw, h, juce::Justification::centredLeft, true);
            break;
        case Row::deleteAction:
            g.setFont (makeMontserratFont17());
            g.setColour (deleteEnabled ? juce::Colours::white : juce::Colour (0xff1c1c1c));
            g.drawText ("Delete Current Preset", 10, 0, tw, h, juce::Justification::centredLeft, true);
            break;
        default:
            break;
    }
}

void PresetCalloutContent::listBoxItemClicked (int rowNumber, const juce::MouseEvent&)
{
    if (! juce::isPositiveAndBelow (rowNumber, (int) visibleRows.size()))
        return;
    // A copy, because a folder click rebuilds `visibleRows` and a callback may delete it; a
    // reference would dangle.
    const auto row = visibleRows[(size_t) rowNumber];
    const juce::Component::SafePointer<PresetCalloutContent> self (this);
    // Callbacks may delete this content: call copies and check before going on.
    auto dismiss = [self] {
        if (self != nullptr && self->onDismiss)
        {
            const auto f = self->onDismiss;
            f();
        }
    };

    switch (row.type)
    {
        case Row::folder:
        {
            auto& state = folderState();
            const auto key = folderKey (row);
            const auto found = state.find (key);
            // A missing state means open, so the first click on such a folder closes it.
            state[key] = found != state.end() ? ! found->second : false;
            // Set before the layout call, which reads and clears it.
            scrollToFolderKey = key;
            applyHeightToMatchRows();
            // Comes last because the layout call selects the ticked item again; after a folder
            // click no row stays selected.
            list.deselectAllRows();
            break;
        }
        case Row::item:
            if (row.enabled)
            {
                // The pick gets the row's id, not its number, and comes before the dismissal.
                list.selectRow (rowNumber, true, true);
                if (const auto pick = onPick)
                    pick (row.id);
                dismiss();
            }
            else
            {
                // Clicking a disabled item may have moved the list's selection, so it goes back to
                // the ticked item and the callout stays open. Separators do the same.
                list.deselectAllRows();
                selectTickedItem();
            }
            break;
        case Row::separator:
            list.deselectAllRows();
            selectTickedItem();
            break;
        case Row::saveAction:
            if (const auto save = onSave)
                save();
            dismiss();
            break;
        case Row::deleteAction:
            // A disabled delete removes nothing but still dismisses the callout.
            if (deleteEnabled)
                if (const auto remove = onDelete)
                    remove();
            dismiss();
            break;
        default:
            break;
    }
}
} // namespace ZlmDialog
