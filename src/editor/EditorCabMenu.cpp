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

std::vector<Row> cabMenuRows (const vik::CabSelector& selector, bool userMode)
{
    const auto names = selector.getItemNames();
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

void lockSelectorHover (vik::CabSelector& selector, bool locked)
{
    for (auto* part : { static_cast<juce::Component*> (&selector.combo), static_cast<juce::Component*> (&selector.prevButton),
                        static_cast<juce::Component*> (&selector.nextButton) })
        HoverFadeRegistry::setHoverLock (part, locked);
}

/** A picked row. The rows show the list of the moment the menu opened: when the cab's
    mode or library changed since, the pick refers to another list and only refreshes. */
void pickFromCabMenu (TonvikAudioProcessorEditor& editor, vik::CabSelector& selector, const ListState& builtFor,
                      const juce::String& value)
{
    const auto cab = selector.cabNumber;
    auto& libraries = editor.processorRef.userCabs;

    if (value == tonvik::cabmenu::selectUserIRsRow)
    {
        if (editor.shuttingDown.load() || editor.userIrChooser != nullptr)
            return;
        editor.dismissCabMenu();
        editor.openUserCabPicker (cab);
        return;
    }

    if (ListState::of (libraries, cab) != builtFor)
    {
        selector.refreshItems();
        return;
    }

    if (value == tonvik::cabmenu::reloadFactoryRow)
    {
        libraries.resetCabToFactory (cab);
        selector.refreshItems();
    }
    else if (builtFor.userMode)
    {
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
    if (cabMenuCallout != nullptr || cabMenuSelector != nullptr)
        dismissCabMenu();

    const auto builtFor = ListState::of (processorRef.userCabs, selector->cabNumber);
    auto rows = cabMenuRows (*selector, builtFor.userMode);
    const auto bounds = tonvik::cabmenu::placeMenu (getLocalArea (selector, selector->getLocalBounds()), getHeight(),
                                                    (int) rows.size());

    const SafePointer<TonvikAudioProcessorEditor> safeThis (this);
    const SafePointer<vik::CabSelector> safeSelector (selector);
    auto content = std::make_unique<ZlmDialog::PresetCalloutContent> (
        std::move (rows),
        [safeThis, safeSelector, builtFor] (const juce::String& value)
        {
            if (safeThis != nullptr && safeSelector != nullptr)
                pickFromCabMenu (*safeThis, *safeSelector, builtFor, value);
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

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), bounds.withHeight (1), this);
    if (calloutLookAndFeel != nullptr)
        box.setLookAndFeel (calloutLookAndFeel.get());
    box.setArrowSize (0.0f);
    box.addComponentListener (this);
    box.setSize (bounds.getWidth(), bounds.getHeight());
    box.setTopLeftPosition (bounds.getPosition());

    const SafePointer<juce::CallOutBox> safeBox (&box);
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
    lockSelectorHover (*selector, true);
    selector->repaint();
    restoreZOrder();
}

void TonvikAudioProcessorEditor::releaseCabMenuSelector()
{
    if (auto* selector = dynamic_cast<vik::CabSelector*> (cabMenuSelector.get()))
    {
        selector->menuOpen = false;
        lockSelectorHover (*selector, false);
        selector->repaint();
    }
    cabMenuSelector = nullptr;
}
