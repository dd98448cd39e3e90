// Show items of the dialog kit.
#include "ShowItems.h"

#include "presetui/PresetSaving.h"
#include "ui/ConfirmDialog.h"
#include "ui/PresetNameDialog.h"

namespace
{
using tonvik::snapshot::ShowContext;
using tonvik::snapshot::ShowItem;

// The last argument, the result callback, is empty, so an answer to this question deletes no
// preset.
const ShowItem confirm { "confirm", "a yes/no question with a two-line message", [] (ShowContext& context) {
    ZlmDialog::Factory::showConfirm (&context.editor, "Delete Preset",
                                     "Delete the preset \"Bedroom Hero\"?\nThis cannot be undone.",
                                     "Delete", "Cancel", {});
    return juce::String();
} };

const ShowItem messageLong { "message-long", "a message long enough to scroll, with a long file path", [] (ShowContext& context) {
    juce::StringArray notices;
    // The cab number alternates through 1 + i % 2: notice 1 names CAB 2, notice 2 names CAB 1, and
    // so on up to notice 7.
    for (int i = 1; i <= 7; ++i)
        notices.add ("CAB " + juce::String (1 + i % 2) + ": skipped \"Take " + juce::String (i)
                     + ".wav\": the file is longer than 3 seconds.");
    // The path has no spaces, so the dialog cannot wrap it between words.
    notices.add ("CAB 1: could not read /home/player/Music/ImpulseResponses/"
                 "VeryLongFolderNameWithoutAnySpacesAtAll/Cabinet_4x12_Vintage30_SM57_OffAxis_Edge_2in.wav");
    ZlmDialog::Factory::showConfirm (&context.editor, "User IRs", notices.joinIntoString ("\n\n"), "OK", {}, {});
    return juce::String();
} };

// No callback is passed, so a name entered here is not saved by this item.
const ShowItem presetName { "preset-name", "the preset-name dialog of Save", [] (ShowContext& context) {
    ZlmDialog::showPresetNameDialog (&context.editor, "Save Preset", "Enter a name for the new preset", "My Preset", {});
    return juce::String();
} };

const ShowItem presetTooLarge { "preset-too-large", "the message of a save refused because the preset would pass 4 MB",
                                [] (ShowContext& context) {
    // The title and message come from saveFailureText and are not repeated here, so the item
    // follows any change of the wording. No oversized preset has to be built; the result value
    // alone picks the text.
    const auto failure = tonvik::presetui::saveFailureText (tonvik::presetui::SaveResult::tooLarge);
    ZlmDialog::Factory::showConfirm (&context.editor, failure.title, failure.message, "OK", {}, [] (int) {});
    return juce::String();
} };
} // namespace
