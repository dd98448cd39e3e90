/*
 * Declares a preset drop-down that is both the component on screen and the model of the list
 * inside it, so the list asks its own parent for the row count, the painting and the clicks.
 * Picks, saves, deletes and dismissal leave through std::function members instead of a listener
 * interface. Folder state can live in a map handed in from outside, which lets it outlast one
 * showing of the drop-down.
 */
#pragma once

#include "ui/ModalMessageLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

namespace ZlmDialog
{
/** A list box that highlights the row under the mouse. */
class HoverListBox : public juce::ListBox
{
public:
    // ListBox keeps the model as a plain pointer and does not own it, so the model has to outlive
    // the list.
    HoverListBox (const juce::String& name, juce::ListBoxModel* model);
    ~HoverListBox() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    // JUCE sends mouseDrag in place of mouseMove while a button is held, and a wheel turn can
    // shift rows under a still pointer, so mouseMove alone would miss both.
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;

    /** The row under a point in this list's coordinates, or -1 (also above or beside the rows). */
    int rowAtPoint (juce::Point<int> point);

    // -1 means no row, the same value that rowAtPoint gives, so a result can be stored here
    // unchanged.
    int hoveredRow = -1;

private:
    void updateHover (const juce::MouseEvent&);
    void repaintRowIfValid (int row);

    bool listeningToContent = false;
};

/** The drop-down list of the preset and cab menus: folder headers that fold, items with a
    tick on the current one, separators and the save and delete actions. */
class PresetCalloutContent : public juce::Component,
                             public juce::ListBoxModel
{
public:
    struct Row
    {
        enum Type { folder = 0, item = 1, separator = 2, saveAction = 3, deleteAction = 4 };
        // Held as a plain int, so the compiler does not limit it to the five Type values. A
        // default Row is an enabled item without a tick.
        int type = item;
        juce::String id;
        juce::String label;
        bool selected = false;
        bool enabled = true;
    };

    PresetCalloutContent (std::vector<Row> rows,
                          std::function<void (const juce::String&)> onPick,
                          std::function<void()> onSave,
                          std::function<void()> onDelete,
                          bool deleteEnabled,
                          std::map<juce::String, bool>* externalFolderState,
                          std::function<void()> onDismiss);
    ~PresetCalloutContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void applyHeightToMatchRows();
    bool isFolderExpanded (const Row& row) const;

    static constexpr int rowHeight = 28;
    static const char* bannerText();

    zelmora::ui::ModalMessageLabel banner;
    std::vector<Row> visibleRows;
    std::vector<Row> allRows;
    // Not owned: a map passed in must live as long as this component uses it. Null is the default.
    std::map<juce::String, bool>* externalFolderState = nullptr;
    std::map<juce::String, bool> ownFolderState;
    std::function<void()> onDismiss;
    std::function<void (const juce::String&)> onPick;
    std::function<void()> onSave;
    std::function<void()> onDelete;
    bool deleteEnabled = false;
    int calloutX = -1, calloutY = -1;
    int preferredWidth = 0;
    bool scrollToSelectionPending = false;
    juce::String scrollToFolderKey;
    // Declared after the rows and callbacks so that it is destroyed before them; the list must not
    // outlive data that its model may read.
    HoverListBox list;

private:
    // Returns a reference, so there has to be a map to return even when externalFolderState is
    // null.
    std::map<juce::String, bool>& folderState();
    const std::map<juce::String, bool>& folderState() const;
    static juce::String folderKey (const Row& row);
    int firstSelectedVisibleItem() const;
    void selectTickedItem();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCalloutContent)
};
} // namespace ZlmDialog
