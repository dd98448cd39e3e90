#pragma once

#include "editor/EditorTestSupport.h"
#include "presetui/PresetSaving.h"
#include "ui/ConfirmDialog.h"
#include "ui/PresetNameDialog.h"

namespace tonvik::test
{
/** An editor on a processor whose user preset folder starts empty; the clocks are the test's. */
class EditorPresetFixture : public EditorFixture
{
protected:
    EditorPresetFixture()
    {
        processor->millisecondClock = [this] { return now; };
        userFolder().deleteRecursively();
        userFolder().createDirectory();
    }

    ~EditorPresetFixture() override { userFolder().deleteRecursively(); }

    juce::File userFolder() const { return userPresets; }

    TonvikAudioProcessorEditor& openEditor()
    {
        auto& e = open();
        e.millisecondClock = [this] { return now; };
        EXPECT_TRUE (finishPresetScan (e));
        return e;
    }

    /** Writes the user preset `name` holding "push" at `push` (plain); the live value is restored. */
    void writePreset (const juce::String& name, float push)
    {
        const auto before = parameter ("push").getValue();
        setPlain ("push", push);
        ASSERT_EQ (tonvik::presetui::writeUserPreset (*processor->presetManager, name), tonvik::presetui::SaveResult::saved);
        parameter ("push").setValueNotifyingHost (before);
    }

    /** Lets the editor's ignore windows pass and runs the timers' work. */
    void later()
    {
        now += 1000;
        settle();
    }

    float plainDefault (const juce::String& id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getDefaultValue());
    }

    /** The dialogs open over the editor and not yet closing, bottom first. */
    std::vector<ZlmDialog::EmbeddedDialogHost*> openDialogs() const
    {
        std::vector<ZlmDialog::EmbeddedDialogHost*> hosts;
        for (auto* child : editor->getChildren())
            if (auto* host = dynamic_cast<ZlmDialog::EmbeddedDialogHost*> (child); host != nullptr && ! host->isClosing())
                hosts.push_back (host);
        return hosts;
    }

    template <typename Content>
    Content* topDialog() const
    {
        const auto hosts = openDialogs();
        return hosts.empty() ? nullptr : dynamic_cast<Content*> (hosts.back()->getContent());
    }

    /** "Title|Message|CONFIRM|CANCEL" of the top confirm dialog ("" for a hidden cancel button). */
    juce::String topConfirmText() const
    {
        auto* c = topDialog<ZlmDialog::ConfirmContent>();
        if (c == nullptr)
            return "(none)";
        return c->titleLabel.getText() + "|" + c->messageLabel.getText() + "|" + c->confirmButton.getButtonText() + "|"
             + (c->cancelButton.isVisible() ? c->cancelButton.getButtonText() : juce::String());
    }

    /** Answers the top confirm dialog: 1 confirms, 0 cancels. */
    void answer (int result)
    {
        auto* c = topDialog<ZlmDialog::ConfirmContent>();
        ASSERT_NE (c, nullptr);
        (result == 1 ? c->confirmButton : c->cancelButton).onClick();
    }

    /** Types `text` into the open preset-name dialog and presses SAVE (or cancels). */
    void submitName (const juce::String& text, bool save = true)
    {
        auto* d = topDialog<ZlmDialog::PresetNameContent>();
        ASSERT_NE (d, nullptr);
        d->textField.setText (text, false);
        (save ? d->confirmButton : d->cancelButton).onClick();
    }

    /** The user folder's entries, sorted and joined by ", ". */
    juce::String userFiles() const
    {
        juce::StringArray names;
        for (const auto& f : userFolder().findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            names.add (f.getRelativePathFrom (userFolder()));
        names.sort (true);
        return names.joinIntoString (", ");
    }

    juce::String shownName() const { return editor->presetNameButton.getButtonText(); }
    int activeSlot() const { return processor->isStateA.load() ? 0 : 1; }
    juce::String activeName() const { return editor->slotPresetPath[(size_t) activeSlot()]; }

    juce::uint32 now = 7'000'000;
    const juce::File userPresets { processor->presetManager->getPresetRoot().getChildFile ("User") };
};
} // namespace tonvik::test
