/*
 * Draws the file browser in the editor's look, with fallback faces behind its text face. The font
 * getters build their fonts through one helper, while a browser row is painted in two passes: the
 * base class draws it without a name, then the name is drawn here. The file name box holds a font
 * of its own, so it gets the new one at layout.
 */
#include "editor/UserIRChooserLook.h"

#include "ui/EmbeddedFonts.h"
#include "ui/FallbackText.h"
#include "ui/FallbackTypeface.h"

namespace
{
juce::Font carryingFallbacks (float height)
{
    return zelmora::ui::withFallbackFaces (makeMontserratFont (height));
}
} // namespace

juce::Font UserIRChooserLook::getComboBoxFont (juce::ComboBox& box)
{
    // A box 16 px high gets a 13.6 px font; from about 19 px upwards the cap of 16 applies.
    return carryingFallbacks (juce::jmin (16.0f, (float) box.getHeight() * 0.85f));
}

juce::Font UserIRChooserLook::getPopupMenuFont()
{
    return carryingFallbacks (17.0f);
}

juce::Font UserIRChooserLook::getLabelFont (juce::Label& label)
{
    return carryingFallbacks (label.getFont().getHeight());
}

juce::Font UserIRChooserLook::rowFont (int rowHeight)
{
    // A 20 px row gives a 14 px font. Row names are drawn with the same 0.7, so the two factors
    // must change together.
    return carryingFallbacks ((float) rowHeight * 0.7f);
}

void UserIRChooserLook::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                            const juce::String& filename, juce::Image* icon,
                                            const juce::String& fileSizeDescription,
                                            const juce::String& fileTimeDescription, bool isDirectory,
                                            bool isItemSelected, int itemIndex,
                                            juce::DirectoryContentsDisplayComponent& list)
{
    // The framework's row without its name (highlight, icon, size and date), then the name.
    ZlmGlobalLNF::drawFileBrowserRow (g, width, height, file, {}, icon, fileSizeDescription, fileTimeDescription,
                                      isDirectory, isItemSelected, itemIndex, list);

    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    const auto colourId = isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                         : juce::DirectoryContentsDisplayComponent::textColourId;
    // The list's own colours win; a list that is no component falls back to the colours of this
    // look.
    g.setColour (listComponent != nullptr ? listComponent->findColour (colourId) : findColour (colourId));
    // Plain face: the drawing below finds the fallbacks for what it lacks.
    g.setFont (makeMontserratFont ((float) height * 0.7f));

    const int x = 32;
    // On rows wider than 450 px a file's name ends at 70 % of the width, leaving the rest for size
    // and date: 600 px gives a right edge of 420 and 388 px for the name. Folder names may use the
    // full width.
    const auto right = width > 450 && ! isDirectory ? juce::roundToInt ((float) width * 0.7f) : width;
    zelmora::ui::drawTextWithFallback (g, filename, juce::Rectangle<int> (x, 0, right - x, height),
                                       juce::Justification::centredLeft, true);
}

void UserIRChooserLook::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                    juce::DirectoryContentsDisplayComponent* list,
                                                    juce::FilePreviewComponent* preview,
                                                    juce::ComboBox* currentPathBox, juce::TextEditor* filenameBox,
                                                    juce::Button* goUpButton)
{
    if (filenameBox != nullptr)
    {
        const auto font = carryingFallbacks (filenameBox->getFont().getHeight());
        // The height is carried over, so comparing typefaces is enough to skip a box that is
        // already done. setFont affects only text added later; applyFontToAllText restyles what
        // the box already shows.
        if (filenameBox->getFont().getTypefacePtr() != font.getTypefacePtr())
        {
            filenameBox->setFont (font);
            filenameBox->applyFontToAllText (font);
        }
    }
    ZlmGlobalLNF::layoutFileBrowserComponent (browser, list, preview, currentPathBox, filenameBox, goUpButton);
}
