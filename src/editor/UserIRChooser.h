#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class UserCabLibraries;

namespace tonvik::ui
{
/** How the user-IR chooser of a cab is set up. */
struct UserIRChooserSettings
{
    juce::String title;
    juce::String patterns;
    int flags = 0;
    bool useNativeDialog = true;
};

/** The chooser of cab 1 or 2: WAV and AIFF files and folders, several at once. On Linux
    the framework's own browser: the native tools there pick files or folders but not
    both, hide upper-case extensions and split several paths on ':'. */
UserIRChooserSettings userIRChooserSettings (int cab);

/** Creates the chooser for cab 1 or 2 into `holder` (replacing what was there) and
    launches it. `onChosen` gets the chosen files and folders in the chooser's order, or
    an empty list when the user cancelled; it may destroy the chooser. Deleting the
    chooser while it is open closes it without calling `onChosen`. The framework's own dialog
    gets `look` when given, which must outlive the chooser. */
void launchUserIRChooser (std::unique_ptr<juce::FileChooser>& holder, int cab,
                          std::function<void (const juce::Array<juce::File>&)> onChosen,
                          juce::LookAndFeel* look = nullptr);

/** The framework's own dialog of an open chooser, or null (a native dialog, or none). */
juce::FileChooserDialogBox* findOpenChooserDialog();

/** Starts importing the chosen files and folders into the cab; an empty choice does nothing. */
void importChosenUserIRs (UserCabLibraries& libraries, int cab, const juce::Array<juce::File>& chosen);
} // namespace tonvik::ui
