#pragma once

#include "ui/LookAndFeels.h"

/** The look of the user-IR chooser (the framework's own file browser): the editor's look, with
    every text of the browser (rows, path box and its menu, file name box, labels) drawn in
    faces that carry fallbacks, so that names in any script read as they do in the editor. */
class UserIRChooserLook : public ZlmGlobalLNF
{
public:
    ~UserIRChooserLook() override = default;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label&) override;
    /** The font of a browser row of the given height. */
    static juce::Font rowFont (int rowHeight);

    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
};
