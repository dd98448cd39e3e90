// The preset menu under "<", the preset name and ">".
#include "editor/TonvikAudioProcessorEditor.h"

#include "presetui/PresetMenuRows.h"

// Opens with whatever rows presetRows holds at this moment. If requestPresetList has just started
// a scan, its result arrives later through refreshOpenPresetMenu, so the menu never waits for the
// disk.
void TonvikAudioProcessorEditor::showPresetCalloutMenu()
{
    dismissStateContextMenu();
    if (shuttingDown.load())
        return;
    requestPresetList();
    prepareForCallout();

    const auto active = slotPresetPath[activeSlot()];
    auto rows = tonvik::presetui::buildPresetMenuEntries (presetRows, active);
    // Taken before rows is moved into the content below; afterwards rows may no longer be read.
    const auto height = tonvik::presetui::presetMenuHeight (tonvik::presetui::visiblePresetMenuRows (rows, presetFolderExpanded));
    // Spans from the left edge of "<" to the right edge of ">": with edges at 300 and 620 the menu
    // is 320 wide.
    const auto width = nextPresetButton.getRight() - prevPresetButton.getX();
    const juce::Point<int> anchor (prevPresetButton.getX(), presetNameButton.getBottom() + 6);

    // The callbacks live in the callout, so they hold a safe pointer and do nothing once the
    // editor has been deleted.
    juce::Component::SafePointer<TonvikAudioProcessorEditor> safeThis (this);
    auto content = std::make_unique<ZlmDialog::PresetCalloutContent> (
        std::move (rows),
        [safeThis] (const juce::String& name)
        {
            if (safeThis != nullptr)
                safeThis->loadPresetByName (name);
        },
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->dismissPresetCallout();
            // Tested again because the editor may have gone while the callout was being dismissed.
            if (safeThis != nullptr)
                safeThis->doSavePreset();
        },
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->dismissPresetCallout();
            if (safeThis != nullptr)
                safeThis->confirmAndDeleteCurrent();
        },
        ! tonvik::presetui::isReadOnlyPresetPath (active), &presetFolderExpanded,
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->dismissPresetCallout();
        });
    content->calloutX = anchor.x;
    content->calloutY = anchor.y;
    content->preferredWidth = width;
    content->setSize (width, height);

    for (auto* button : { &prevPresetButton, &presetNameButton, &nextPresetButton })
    {
        button->getProperties().set ("menuHoverLock", true);
        button->fadeHoverTo (1.0f);
    }

    // The call out box takes ownership of the content and deletes itself when dismissed, so the
    // editor keeps only weak references to it.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), { anchor.x, anchor.y, width, 1 }, this);
    if (calloutLookAndFeel != nullptr)
        box.setLookAndFeel (calloutLookAndFeel.get());
    box.setArrowSize (0.0f);
    box.addComponentListener (this);
    box.setSize (width, height);
    box.setTopLeftPosition (anchor);
    juce::Component::SafePointer<juce::CallOutBox> weakBox (&box);
    // CallOutBox works out its own position from the target area and may undo the one set above,
    // so it is set again 1 ms later, if the box still exists.
    juce::Timer::callAfterDelay (1, [weakBox, anchor]
    {
        if (weakBox != nullptr)
            weakBox->setTopLeftPosition (anchor);
    });

    box.setAlpha (0.0f);
    box.setVisible (true);
    // Only the alpha changes, as the target bounds are the current ones. This has to follow the
    // positioning, or the animation would aim at the old place.
    juce::Desktop::getInstance().getAnimator().animateComponent (&box, box.getBounds(), 1.0f, 250, false, 1.0, 1.0);

    presetCallout = &box;
    restoreZOrder();
}

void TonvikAudioProcessorEditor::refreshOpenPresetMenu()
{
    auto* box = dynamic_cast<juce::CallOutBox*> (presetCallout.get());
    if (box == nullptr || shuttingDown.load())
        return;

    for (auto* child : box->getChildren())
    {
        if (auto* content = dynamic_cast<ZlmDialog::PresetCalloutContent*> (child))
        {
            content->allRows = tonvik::presetui::buildPresetMenuEntries (presetRows, slotPresetPath[activeSlot()]);
            content->applyHeightToMatchRows();

            content->list.deselectAllRows();
            for (size_t i = 0; i < content->visibleRows.size(); ++i)
                if (content->visibleRows[i].type == ZlmDialog::PresetCalloutContent::Row::item && content->visibleRows[i].selected)
                {
                    // The second argument stops the list from scrolling to the row, so a finished
                    // scan doesn't move what the user is looking at. If no visible row is marked,
                    // nothing stays selected.
                    content->list.selectRow ((int) i, true, true);
                    break;
                }
            content->repaint();
        }
    }
}
