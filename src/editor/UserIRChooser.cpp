/*
 * Opens a file chooser for the user IRs of one cab and passes the choice on for import. The
 * settings fix title, patterns and kind of dialog, the launcher builds the chooser from them in
 * the caller's holder, and the result arrives later through a callback. The holder has to live
 * until then, since destroying the chooser cancels the dialog.
 */
#include "editor/UserIRChooser.h"

#include "irlibrary/UserCabLibraries.h"

namespace tonvik::ui
{
UserIRChooserSettings userIRChooserSettings (int cab)
{
    UserIRChooserSettings settings;
    settings.title = "Select user IRs for CAB " + juce::String (cab);
    settings.patterns = "*.wav;*.aif;*.aiff";
    settings.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                   | juce::FileBrowserComponent::canSelectDirectories | juce::FileBrowserComponent::canSelectMultipleItems;
   #if JUCE_LINUX || JUCE_BSD
    settings.useNativeDialog = false;
   #else
    settings.useNativeDialog = true;
   #endif
    return settings;
}

juce::FileChooserDialogBox* findOpenChooserDialog()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    // JUCE counts modal components from the front, so the topmost chooser dialog is found first
    // when several are open.
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (modal.getModalComponent (i)))
            return box;
    return nullptr;
}

void launchUserIRChooser (std::unique_ptr<juce::FileChooser>& holder, int cab,
                          std::function<void (const juce::Array<juce::File>&)> onChosen, juce::LookAndFeel* look)
{
    const auto settings = userIRChooserSettings (cab);
    // Closes an earlier chooser before the next is built; the assignment alone would construct the
    // new one while the old still exists.
    holder.reset();
    holder = std::make_unique<juce::FileChooser> (settings.title, juce::File(), settings.patterns,
                                                  settings.useNativeDialog, false, nullptr);

    holder->launchAsync (settings.flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
    {
        // The framework keeps this callback outside the chooser, so onChosen may delete it.
        const auto chosen = chooser.getResults();
        // Calling an empty std::function would throw.
        if (onChosen)
            onChosen (chosen);
    });

    // The framework's dialog is up (modal) once the launch returns.
    if (look != nullptr && ! settings.useNativeDialog)
        if (auto* box = findOpenChooserDialog())
            box->setLookAndFeel (look);
}

void importChosenUserIRs (UserCabLibraries& libraries, int cab, const juce::Array<juce::File>& chosen)
{
    if (! chosen.isEmpty())
        libraries.importFiles (cab, chosen);
}
} // namespace tonvik::ui
