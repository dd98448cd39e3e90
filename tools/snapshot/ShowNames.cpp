// Show items with names in a script the embedded fonts lack: a saved user preset and a
// user IR library, as a Japanese-speaking user would name them.
#include "ShowItems.h"

#include "editor/TonvikAudioProcessorEditor.h"
#include "ui/DialogHost.h"

namespace
{
using tonvik::snapshot::ShowContext;

// Written as UTF-8 bytes so that the text does not depend on the encoding the compiler assumes for
// source files.
const juce::String japanesePresetName = juce::String::fromUTF8 (
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x97\xe3\x83\xaa\xe3\x82\xbb\xe3\x83\x83\xe3\x83\x88"); // 日本語のプリセット
// The last name is plain ASCII, so the list shows both kinds of text side by side.
const juce::String japaneseIRNames[] = {
    juce::String::fromUTF8 ("\xe3\x82\xad\xe3\x83\xa3\xe3\x83\x93\xe3\x83\x8d\xe3\x83\x83\xe3\x83\x88 4x12 V30"), // キャビネット 4x12 V30
    juce::String::fromUTF8 ("\xe7\xae\xb1\xe9\xb3\xb4\xe3\x82\x8a 2x12 \xe2\x9c\x93"), // 箱鳴り 2x12 ✓
    "Room Mic 57",
};

const tonvik::snapshot::ShowItem japanesePresetItem {
    "japanese-preset", "a user preset named in Japanese, saved and loaded", [] (ShowContext& context) -> juce::String
    {
        auto* editor = dynamic_cast<TonvikAudioProcessorEditor*> (&context.editor);
        if (editor == nullptr)
            return "the main editor is not open";
        // Uses the editor's own save, so the name takes the same path as one typed by a user.
        editor->savePresetWithName (japanesePresetName);
        return {};
    }
};

const tonvik::snapshot::ShowItem japaneseUserIRItem {
    "japanese-user-ir", "a user IR library named in Japanese in cab 1", [] (ShowContext& context) -> juce::String
    {
        auto& libraries = context.processor.userCabs;
        const auto cab = UserCabLibraries::cabIndexFor (1);
        UserCabLibraries::LoadResultPtr result (new UserCabLibraries::LoadResult());
        // The result carries the generation that beginRequest returned, which ties it to this
        // request. It has to be for the same cab index that is passed to storeResult below.
        result->generation = libraries.beginRequest (cab);
        result->ok = true;
        result->fromImport = true;
        result->contents.selected = 1;
        for (const auto& name : japaneseIRNames)
        {
            // Builds the response in memory, 512 samples or about 10.7 ms at 48 kHz; no file is
            // opened. The samples decay and alternate in sign: 1.0, then about -0.49, then about
            // 0.96.
            CabCore::UserIRBank::IR ir;
            ir.buffer.setSize (1, 512);
            ir.buffer.clear();
            for (int i = 0; i < 512; ++i)
                ir.buffer.setSample (0, i, std::exp (-0.02f * (float) i) * (i % 2 == 0 ? 1.0f : -0.5f));
            ir.sampleRate = 48000.0;
            ir.name = name;
            ir.path = "/irs/" + name + ".wav";
            // The path is added before the move below, which may leave ir empty. Both lists grow
            // together, so an index means the same response in each.
            result->contents.paths.add (ir.path);
            result->contents.irs.push_back (std::move (ir));
        }
        // storeResult can refuse a result, and the item then fails. The pointer has been moved
        // from, so result must not be used after this.
        if (! libraries.storeResult (cab, std::move (result)))
            return "the library was not taken";
        // Applies the stored result at once, so the library is in place when the item returns.
        libraries.applyPendingResults();
        return {};
    }
};

const tonvik::snapshot::ShowItem japaneseDialogItem {
    "japanese-dialog", "the delete question for a preset named in Japanese, Greek and symbols",
    [] (ShowContext& context) -> juce::String
    {
        // The opening quote ends the first literal and the closing one is in the UTF-8 piece, so
        // both names stand inside one pair. The callback is empty, so nothing is deleted.
        ZlmDialog::Factory::showConfirm (&context.editor, "Delete Preset",
                                         "Are you sure you want to permanently delete\n\"" + japanesePresetName
                                             + juce::String::fromUTF8 (" \xce\x86\xce\xbb\xcf\x86\xce\xb1 \xe2\x9c\x93\"?"), // Άλφα ✓
                                         "Delete", "Cancel", {});
        return {};
    }
};
} // namespace
