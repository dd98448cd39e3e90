// The cab menus under the selectors and the user IR chooser they open.
#include "editor/TonvikAudioProcessorEditor.h"

#include "cabpanel/CabSelector.h"
#include "editor/CabMenuLayout.h"
#include "ui/HoverFadeRegistry.h"
#include "ui/ListCallout.h"

namespace
{
using Row = ZlmDialog::PresetCalloutContent::Row;
using tonvik::cabmenu::ListState;

// Builds the action rows, then one row per IR name. pickFromCabMenu gets a row's value back: the
// action's own text, or the IR's number as text.
std::vector<Row> cabMenuRows (const vik::CabSelector& selector, bool userMode)
{
    const auto names = selector.getItemNames();
    // Both sources count from 1, like the rows below, so an index of 0 marks no row as current.
    const auto current = userMode ? selector.processor.userCabs.activeIndex[(size_t) selector.cabNumber - 1].load()
                                   : selector.currentFactoryIndex();

    std::vector<Row> rows;
    rows.push_back ({ Row::item, tonvik::cabmenu::selectUserIRsRow, tonvik::cabmenu::selectUserIRsRow, false, true });
    rows.push_back ({ Row::item, tonvik::cabmenu::reloadFactoryRow, tonvik::cabmenu::reloadFactoryRow, false, userMode });
    rows.push_back ({ Row::separator, {}, {}, false, true });
    for (int k = 1; k <= names.size(); ++k)
        rows.push_back ({ Row::item, juce::String (k), names[k - 1], k == current, true });
    return rows;
}

// Locks the name box and both arrows together, so the whole selector keeps one hover look while
// its menu is open.
void lockSelectorHover (vik::CabSelector& selector, bool locked)
{
    for (auto* part : { static_cast<juce::Component*> (&selector.combo), static_cast<juce::Component*> (&selector.prevButton),
                        static_cast<juce::Component*> (&selector.nextButton) })
        HoverFadeRegistry::setHoverLock (part, locked);
}

/** A picked row. The rows show the list they were last built for: a pick made after the
    cab's mode or library changed, before the rows caught up, refers to another list and
    only brings the menu back with the current rows. */
void pickFromCabMenu (TonvikAudioProcessorEditor& editor, vik::CabSelector& selector, const juce::String& value)
{
    const auto cab = selector.cabNumber;
    auto& libraries = editor.processorRef.userCabs;
    // A copy, because the editor's state can be replaced by a later menu or a row refresh while
    // this pick is being handled.
    const auto builtFor = editor.cabMenuListState;

    // Handled ahead of the stale check: opening the chooser refers to no row of the list, so an
    // outdated list does not matter. A second chooser is not opened while one exists.
    if (value == tonvik::cabmenu::selectUserIRsRow)
    {
        if (editor.shuttingDown.load() || editor.userIrChooser != nullptr)
            return;
        editor.dismissCabMenu();
        editor.openUserCabPicker (cab);
        return;
    }

    // Row 5 of the old list may be another IR in the new one, so a stale number must not reach the
    // libraries. A reload of the factory IRs is held back by the same test.
    if (ListState::of (libraries, cab) != builtFor)
    {
        // Unhooked first, so that refreshing the selector cannot rebuild the rows of the menu this
        // pick came from.
        selector.onListChanged = nullptr;
        selector.refreshItems();
        const juce::Component::SafePointer<TonvikAudioProcessorEditor> safeEditor (&editor);
        const juce::Component::SafePointer<vik::CabSelector> safeSelector (&selector);
        // Reopening waits for a later message, when the picked menu can be gone. Editor and
        // selector may be gone by then as well, hence the safe pointers, and a menu still open or
        // a modal state cancels it.
        juce::MessageManager::callAsync ([safeEditor, safeSelector]
        {
            if (safeEditor != nullptr && safeSelector != nullptr && ! safeEditor->shuttingDown.load()
                && safeEditor->cabMenuCallout == nullptr && safeEditor->modalDepth <= 0)
                safeEditor->showCabMenuFor (*safeSelector);
        });
        return;
    }

    if (value == tonvik::cabmenu::reloadFactoryRow)
    {
        libraries.resetCabToFactory (cab);
        selector.refreshItems();
    }
    else if (builtFor.userMode)
    {
        // The row value "7" becomes IR number 7, counted from 1 as in cabMenuRows.
        libraries.selectUserIR (cab, value.getIntValue());
        selector.refreshItems();
    }
    else
    {
        selector.selectFactoryCab (value.getIntValue());
    }

    selector.flash();
}
} // namespace

// Opens the menu in a fixed order: close other callouts, record the list state, build and place
// the box, then mark the selector as open. releaseCabMenuSelector undoes the marks on the
// selector.
void TonvikAudioProcessorEditor::showCabMenuFor (juce::Component& component)
{
    auto* selector = dynamic_cast<vik::CabSelector*> (&component);
    if (shuttingDown.load() || selector == nullptr)
        return;

    prepareForCallout();
    if (presetCallout != nullptr)
        dismissPresetCallout();
    if (stateMenuCallout != nullptr)
        dismissStateContextMenu();
    // Also runs when only the selector is still recorded, so its hover lock and list hook are
    // released before another selector takes over.
    if (cabMenuCallout != nullptr || cabMenuSelector != nullptr)
        dismissCabMenu();

    // Taken before the rows are built: if the library changes in between, the recorded state no
    // longer matches and a pick is refused instead of hitting the wrong IR.
    cabMenuListState = ListState::of (processorRef.userCabs, selector->cabNumber);
    auto rows = cabMenuRows (*selector, cabMenuListState.userMode);
    // The selector sits deeper in the component tree, so its bounds are converted to editor
    // coordinates, which the box uses too as a child of the editor.
    const auto bounds = tonvik::cabmenu::placeMenu (getLocalArea (selector, selector->getLocalBounds()), getHeight(),
                                                    (int) rows.size());

    const SafePointer<TonvikAudioProcessorEditor> safeThis (this);
    const SafePointer<vik::CabSelector> safeSelector (selector);
    auto content = std::make_unique<ZlmDialog::PresetCalloutContent> (
        std::move (rows),
        [safeThis, safeSelector] (const juce::String& value)
        {
            if (safeThis != nullptr && safeSelector != nullptr)
                pickFromCabMenu (*safeThis, *safeSelector, value);
        },
        [] {}, [] {}, false, nullptr,
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->dismissCabMenu();
        });
    content->calloutX = bounds.getX();
    content->calloutY = bounds.getY();
    content->preferredWidth = bounds.getWidth();
    content->setSize (bounds.getWidth(), bounds.getHeight());

    // The call-out box takes ownership of the content and places itself around the target area;
    // the size and position set below replace that placement.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), bounds.withHeight (1), this);
    if (calloutLookAndFeel != nullptr)
        box.setLookAndFeel (calloutLookAndFeel.get());
    box.setArrowSize (0.0f);
    box.addComponentListener (this);
    box.setSize (bounds.getWidth(), bounds.getHeight());
    box.setTopLeftPosition (bounds.getPosition());

    const SafePointer<juce::CallOutBox> safeBox (&box);
    // Sets the position once more after the launch has settled. The box can be dismissed within
    // that time, so it is held by a safe pointer.
    juce::Timer::callAfterDelay (1, [safeBox, bounds]
    {
        if (safeBox != nullptr)
            safeBox->setTopLeftPosition (bounds.getPosition());
    });

    // The fade holds the box at the bounds it animates to: these, not where the box's
    // own placement below the target line moved it.
    box.setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().animateComponent (&box, bounds, 1.0f, 250, false, 1.0, 1.0);

    cabMenuCallout = &box;
    cabMenuCalloutPtr = &box;
    cabMenuSelector = selector;

    selector->menuOpen = true;
    // A library that finishes loading while the menu is open reaches the rows through this hook.
    selector->onListChanged = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->refreshCabMenuRows();
    };
    lockSelectorHover (*selector, true);
    selector->repaint();
    restoreZOrder();
}

// Takes back what showCabMenuFor set on the selector. If the selector is already deleted, only the
// stored pointer is cleared.
void TonvikAudioProcessorEditor::releaseCabMenuSelector()
{
    if (auto* selector = dynamic_cast<vik::CabSelector*> (cabMenuSelector.get()))
    {
        selector->onListChanged = nullptr;
        selector->menuOpen = false;
        lockSelectorHover (*selector, false);
        selector->repaint();
    }
    cabMenuSelector = nullptr;
}

// Swaps the rows of the open menu in place when the cab's mode or library version has changed. It
// does nothing without an open menu, its selector and its content.
void TonvikAudioProcessorEditor::refreshCabMenuRows()
{
    auto* selector = dynamic_cast<vik::CabSelector*> (cabMenuSelector.get());
    auto* box = dynamic_cast<juce::CallOutBox*> (cabMenuCallout.get());
    auto* content = box != nullptr ? dynamic_cast<ZlmDialog::PresetCalloutContent*> (box->getChildComponent (0)) : nullptr;
    if (shuttingDown.load() || selector == nullptr || content == nullptr)
        return;

    const auto now = ListState::of (processorRef.userCabs, selector->cabNumber);
    // An unchanged list keeps its rows, and with them the user's hover and scroll position.
    if (now == cabMenuListState)
        return;

    cabMenuListState = now;
    content->allRows = cabMenuRows (*selector, now.userMode);
    const auto bounds = tonvik::cabmenu::placeMenu (getLocalArea (selector, selector->getLocalBounds()), getHeight(),
                                                    (int) content->allRows.size());
    content->calloutX = bounds.getX();
    content->calloutY = bounds.getY();
    content->preferredWidth = bounds.getWidth();
    // Hover and selection are row numbers of the old list and would point at unrelated names in
    // the new one.
    content->list.hoveredRow = -1;
    content->list.deselectAllRows();
    content->applyHeightToMatchRows();
    content->setSize (bounds.getWidth(), bounds.getHeight());
    box->setBounds (bounds);

    auto& animator = juce::Desktop::getInstance().getAnimator();
    // A fade still under way would pull the box back to its old bounds, so it is restarted towards
    // the new ones. Without a running fade, setBounds is enough.
    if (animator.isAnimating (box))
        animator.animateComponent (box, bounds, 1.0f, 150, false, 1.0, 1.0);

    // Row numbers of the list component follow visibleRows, not allRows, so the current IR is
    // looked up there.
    for (int i = 0; i < (int) content->visibleRows.size(); ++i)
        if (content->visibleRows[(size_t) i].selected)
        {
            content->list.selectRow (i, true, true);
            content->list.scrollToEnsureRowIsOnscreen (i);
            break;
        }
    content->repaint();
}
