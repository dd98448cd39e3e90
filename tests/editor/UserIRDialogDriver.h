/*
 * Gives tests a set of IR files on disk and works the framework's file chooser from inside the
 * process, through its components instead of X events. waitForDialog() has to succeed first, since
 * the browsing, selecting and pressing all go through the dialog it finds. Browsing comes before
 * selecting, because rows exist only once the folder has been scanned, and the button comes last,
 * closing the dialog with whatever is selected then.
 */
#pragma once

#include "irlibrary/IRTestFiles.h"
#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace tonvik::test
{
/** A scratch tree of IR files: root/irs/{a.wav, b.aiff, IR.WAV, notes.txt} and root/loose.wav. */
struct UserIRFolder
{
    UserIRFolder()
    {
        root.createDirectory();
        folder.createDirectory();
        folder.getChildFile ("a.wav").replaceWithData (makeWav (48000.0, 1, 2400).getData(), makeWav (48000.0, 1, 2400).getSize());
        const auto aiff = makeAiff (44100.0, 2, 3000);
        folder.getChildFile ("b.aiff").replaceWithData (aiff.getData(), aiff.getSize());
        const auto wav = makeWav (48000.0, 1, 1200);
        upperCaseFile.replaceWithData (wav.getData(), wav.getSize());
        // Matches none of the chooser's patterns, so a test can see that a folder import leaves it
        // out.
        folder.getChildFile ("notes.txt").replaceWithText ("not an IR");
        looseFile.replaceWithData (wav.getData(), wav.getSize());
    }

    ~UserIRFolder() { root.deleteRecursively(); }

    // Members are initialised in the order they are declared, and the paths below are built from
    // this one, so it has to stay first.
    juce::File root = juce::File::createTempFile ("user-irs");
    juce::File folder = root.getChildFile ("irs");
    juce::File upperCaseFile = folder.getChildFile ("IR.WAV");
    juce::File looseFile = root.getChildFile ("loose.wav");
};

/** Drives the framework's own file chooser dialog the way a user would: browse, select
    rows, press a button. */
class UserIRDialogDriver
{
public:
    bool waitForDialog()
    {
        return pumpMessagesUntil ([this]
        {
            auto& modal = *juce::ModalComponentManager::getInstance();
            // Goes through all modal components without stopping, so the last chooser box found is
            // the one kept.
            for (int i = 0; i < modal.getNumModalComponents(); ++i)
                if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (modal.getModalComponent (i)))
                    dialog = box;
            // The box can be modal before it is on screen, so it must also be showing and contain
            // its browser.
            return dialog != nullptr && dialog->isShowing() && browser() != nullptr;
        });
    }

    juce::String title() const { return dialog != nullptr ? dialog->getName() : juce::String(); }

    bool browseTo (const juce::File& folder)
    {
        // The folder is scanned in the background. Until the list names the new folder and has
        // stopped loading, its rows may be the old folder's or incomplete.
        browser()->setRoot (folder);
        return pumpMessagesUntil ([this, folder]
        {
            auto& contents = list()->directoryContentsList;
            return contents.getDirectory() == folder && ! contents.isStillLoading();
        });
    }

    // Tells whether the dialog offers the file: one that its filter rejects has no row.
    bool lists (const juce::File& file) const { return rowOf (file) >= 0; }

    bool select (std::initializer_list<juce::File> files)
    {
        // The browser may show its files as a list or as a tree; rows can be selected this way
        // only in the list.
        auto* rows = dynamic_cast<juce::ListBox*> (list());
        if (rows == nullptr)
            return false;
        // The list learns of a rescan by a queued message; it must know the rows first.
        rows->updateContent();
        rows->deselectAllRows();
        for (const auto& file : files)
        {
            const auto row = rowOf (file);
            if (row < 0)
                return false;
            // The last argument keeps the rows selected so far; with true, each file would replace
            // the one before.
            rows->selectRow (row, false, false);
        }

        // Reads the selection back from the browser, whose files are what the dialog returns. The
        // comparison includes the order, so callers name the files in the order the browser
        // reports them.
        juce::Array<juce::File> selected;
        for (int i = 0; i < browser()->getNumSelectedFiles(); ++i)
            selected.add (browser()->getSelectedFile (i));
        return selected == juce::Array<juce::File> (files);
    }

    /** Browses to `folder`, selects `files` there and presses Open. */
    bool chooseFrom (const juce::File& folder, std::initializer_list<juce::File> files)
    {
        if (! browseTo (folder) || ! select (files))
            return false;
        press ("Open");
        return true;
    }

    /** Runs the button's click at once: a queued click could find the selection gone,
        because the browser rescans its folder when the process gains focus. */
    void press (const juce::String& buttonText)
    {
        // Does nothing if no button has this text or it has no onClick, so a wrong name shows up
        // only as an answer that never comes. The dialog must still be open.
        if (auto* button = findButton (*dialog, buttonText); button != nullptr && button->onClick)
            button->onClick();
    }

private:
    // Searched anew on each call, and null until a dialog is found and after it is gone.
    juce::FileBrowserComponent* browser() const { return dialog != nullptr ? find<juce::FileBrowserComponent> (*dialog) : nullptr; }
    juce::DirectoryContentsDisplayComponent* list() const { return browser()->getDisplayComponent(); }

    int rowOf (const juce::File& file) const
    {
        // A row's number is the file's index in this list; -1 means it is not there.
        auto& contents = list()->directoryContentsList;
        for (int i = 0; i < contents.getNumFiles(); ++i)
            if (contents.getFile (i) == file)
                return i;
        return -1;
    }

    // Depth first, starting with the parent itself; the first component of the type wins.
    template <typename Type>
    static Type* find (juce::Component& parent)
    {
        if (auto* found = dynamic_cast<Type*> (&parent))
            return found;
        for (auto* child : parent.getChildren())
            if (auto* found = find<Type> (*child))
                return found;
        return nullptr;
    }

    // Like find(), but the text must match exactly, including its case.
    static juce::Button* findButton (juce::Component& parent, const juce::String& text)
    {
        if (auto* button = dynamic_cast<juce::Button*> (&parent); button != nullptr && button->getButtonText() == text)
            return button;
        for (auto* child : parent.getChildren())
            if (auto* found = findButton (*child, text))
                return found;
        return nullptr;
    }

    // Turns null when the dialog is deleted, so title() then gives an empty string instead of
    // reading a dead component.
    juce::Component::SafePointer<juce::FileChooserDialogBox> dialog;
};
} // namespace tonvik::test
