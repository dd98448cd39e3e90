// Show items of the main editor: its side panels and a queued user-IR notice.
#include "ShowItems.h"

#include "editor/TonvikAudioProcessorEditor.h"
#include "editor/UserIRChooser.h"
#include "editor/UserIRChooserLook.h"

namespace
{
using tonvik::snapshot::ShowContext;

TonvikAudioProcessorEditor* mainEditor (ShowContext& context)
{
    return dynamic_cast<TonvikAudioProcessorEditor*> (&context.editor);
}

const tonvik::snapshot::ShowItem settingsItem {
    "settings", "the settings side panel (limiter, channel mode, knobs)", [] (ShowContext& context) -> juce::String
    {
        auto* editor = mainEditor (context);
        if (editor == nullptr)
            return "the main editor is not open";
        // Changing the button without a notification keeps its click handler out of it. The panel
        // is then opened by the one explicit call below, and button and panel agree.
        editor->settingsToggleButton.setToggleState (true, juce::dontSendNotification);
        editor->setSettingsPanelOpen (true);
        return {};
    }
};

const tonvik::snapshot::ShowItem logoPanelItem {
    "logo-panel", "the logo side panel (manual, website, shortcuts)", [] (ShowContext& context) -> juce::String
    {
        auto* editor = mainEditor (context);
        if (editor == nullptr)
            return "the main editor is not open";
        // The call toggles, so without this test asking for the item twice would close the panel
        // again.
        if (! editor->logoPanel.isVisible())
            editor->toggleLogoPanel();
        return {};
    }
};

const tonvik::snapshot::ShowItem noticeItem {
    "notice", "a queued user-IR notice, shown as the editor shows it", [] (ShowContext& context) -> juce::String
    {
        if (mainEditor (context) == nullptr)
            return "the main editor is not open";
        auto& processor = context.processor;
        {
            // The message list is shared, so it is changed under the library's lock. The inner
            // braces release the lock before the update below runs.
            const juce::ScopedLock libraryScope (processor.userCabs.lock);
            processor.userCabs.messages.add ("CAB 2: 1 of 3 files skipped:\n\"Room Mic.wav\": longer than 3 seconds");
        }
        // The flag is set before the handler is called, so the handler finds it set. The direct
        // call delivers the notice now, without waiting for the message loop.
        processor.nonParameterStateChanged.store (true);
        processor.handleAsyncUpdate();
        return {};
    }
};

const tonvik::snapshot::ShowItem manualNoBrowserItem {
    "manual-no-browser", "MANUAL on a desktop where no web browser starts", [] (ShowContext& context) -> juce::String
    {
        auto* editor = mainEditor (context);
        if (editor == nullptr)
            return "the main editor is not open";
        // Replaces the editor's link opener with one that reports failure at once, so no browser
        // is started on the machine that takes the snapshot.
        editor->openLink = [] (const juce::URL&, std::function<void (bool)> onResult) { onResult (false); };
        editor->openManualOrWebsite (false);
        return {};
    }
};
} // namespace

namespace
{
/** The user-IR chooser's browser in the chooser's look, inside the window (the real chooser is a
    window of its own), in a scratch folder that holds a folder with a Japanese name. */
struct ChooserPreview : public juce::Component,
                        private juce::DeletedAtShutdown
{
    // Members are built in the order they are declared, not in the order listed here: browser
    // needs root and filter, and box needs browser. Keep the declarations in that order.
    ChooserPreview()
        : browser (tonvik::ui::userIRChooserSettings (1).flags, root, &filter, nullptr),
          box ("Select user IRs for CAB 1", {}, browser, false, juce::Colours::darkgrey)
    {
        // createDirectory also makes missing parents, so this one call creates the scratch folder,
        // the folder with the Japanese name and a folder inside it.
        root.getChildFile (juce::String::fromUTF8 ("\xe3\x82\xb8\xe3\x83\xa3\xe3\x83\x91\xe3\x83\xb3\xe3\x83\xbb\xe3\x82\xad"
                                                   "\xe3\x83\xa3\xe3\x83\x93\xe3\x83\x8d\xe3\x83\x83\xe3\x83\x88"))
            .getChildFile (juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac")).createDirectory();
        root.getChildFile ("Plain folder").createDirectory();
        setLookAndFeel (&look);
        box.setLookAndFeel (&look);
        addAndMakeVisible (box);
    }

    // Both look-and-feel pointers are cleared first, because look is destroyed before the
    // components that would still point to it get a chance to drop it themselves.
    ~ChooserPreview() override
    {
        box.setLookAndFeel (nullptr);
        setLookAndFeel (nullptr);
        root.deleteRecursively();
    }

    void resized() override { box.setBounds (getLocalBounds()); }

    // createTempFile only picks an unused path in the temporary folder; the constructor body
    // creates the folder itself.
    juce::File root = juce::File::createTempFile ("chooser-preview");
    UserIRChooserLook look;
    juce::WildcardFileFilter filter { "*.wav;*.aif;*.aiff", "*", {} };
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
};

const tonvik::snapshot::ShowItem userIRChooserItem {
    "user-ir-chooser", "the user-IR chooser's browser in a folder with a Japanese name", [] (ShowContext& context) -> juce::String
    {
        // The window does not own its child. DeletedAtShutdown deletes the preview when JUCE shuts
        // down, so it outlives this function without a holder.
        auto* preview = new ChooserPreview();
        context.window.addAndMakeVisible (preview);
        // Takes 120 off the left and right and 60 off the top and bottom: a window 992 wide leaves
        // 752 for the chooser.
        preview->setBounds (context.window.getLocalBounds().reduced (120, 60));
        // The name has to match, byte for byte, the folder made in the constructor, or the browser
        // would be sent to a folder that does not exist.
        preview->browser.setRoot (preview->root.getChildFile (juce::String::fromUTF8 ("\xe3\x82\xb8\xe3\x83\xa3\xe3\x83\x91"
            "\xe3\x83\xb3\xe3\x83\xbb\xe3\x82\xad\xe3\x83\xa3\xe3\x83\x93\xe3\x83\x8d\xe3\x83\x83\xe3\x83\x88")));
        return {};
    }
};
} // namespace
