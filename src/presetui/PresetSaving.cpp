/*
 * Turns a typed name into a file below the preset root's "User" folder and writes the live
 * parameter state there as XML. A name passes through the cleaner, then the target checks, then
 * the write, and the first refusal ends the save with its own SaveResult. The write repeats the
 * cleaning and the checks itself, so it does not depend on its caller having run them. The preset
 * manager supplies the state, the paths and the save hook; no state is kept here between calls.
 * For a delete, only the permitted file is worked out; the removal is left to the caller.
 */
#include "presetui/PresetSaving.h"

#include "state/PresetManager.h"
#include "state/SafeFileWrite.h"

namespace tonvik::presetui
{
namespace
{
constexpr int maxNameCharacters = 64;
// A Linux file name holds at most 255 bytes; the temporary name adds "." and ".tmp" + 8 hex digits.
constexpr int maxFileNameBytes = 255;
constexpr int temporaryNameExtraBytes = 13;

bool isRefusedCharacter (juce::juce_wchar c)
{
    return c < 0x20 || juce::String ("\"*/:<>?\\|").containsChar (c);
}

/** Drops trailing ".zlm" extensions, dots and blanks until none is left. */
juce::String trimNameEnd (juce::String text)
{
    // Removing one kind of ending can expose another, so passes repeat until one changes nothing.
    // "Lead.zlm. .zlm" becomes "Lead.zlm" in the first pass and "Lead" in the second. Every pass
    // that changes the text shortens it, so the loop ends.
    for (;;)
    {
        const auto before = text;
        text = text.trim();
        while (text.endsWithIgnoreCase (".zlm"))
            text = text.dropLastCharacters (4).trim();
        while (text.endsWithChar ('.') || text.endsWithChar (' '))
            text = text.dropLastCharacters (1);
        if (text == before)
            return text;
    }
}

bool isReservedDeviceName (const juce::String& text)
{
    // Windows reserves these names with an extension too, so only the part before the first dot
    // counts: "con.txt" gives "CON". "COM10" passes because its stem has five characters.
    const auto stem = text.toUpperCase().upToFirstOccurrenceOf (".", false, false);
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT"))
        && stem.getLastCharacter() >= '1' && stem.getLastCharacter() <= '9';
}
} // namespace

juce::String sanitisePresetName (const juce::String& typed)
{
    auto text = trimNameEnd (typed);
    if (text.isEmpty())
        return {};

    juce::String cleaned;
    bool lastWasSpace = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        // A refused character becomes a blank instead of vanishing, which keeps words apart, and
        // runs of blanks shrink to one: "Crunch: Lead" becomes "Crunch Lead".
        auto c = p.getAndAdvance();
        if (isRefusedCharacter (c) || juce::CharacterFunctions::isWhitespace (c))
            c = ' ';
        if (c == ' ' && lastWasSpace)
            continue;
        lastWasSpace = c == ' ';
        cleaned += c;
    }

    // The replacements can create new endings: "Lead.zlm?" is now "Lead.zlm " and must still lose
    // its extension. The cut to 64 characters can likewise end on a blank or dot, hence the
    // further trim after it.
    text = trimNameEnd (cleaned);
    if (text.length() > maxNameCharacters)
        text = trimNameEnd (text.substring (0, maxNameCharacters));

    // Tested last because cleaning can expose a device name: "NUL?" has only just become "NUL".
    if (text.isEmpty() || isReservedDeviceName (text))
        return {};
    return text;
}

SaveFailureText saveFailureText (SaveResult result)
{
    const juce::String notSaved ("Preset not saved");
    const juce::String noAccess ("tonvik can't write to its presets folder. Check the folder permissions; your preset wasn't saved.");
    const juce::String diskError ("Not enough disk space, or a disk error. Your preset wasn't saved.");

    switch (result)
    {
        case SaveResult::saved: return {};
        case SaveResult::invalidName: return { "Invalid Name", "This preset name can't be used. Please choose another name." };
        case SaveResult::folderNotCreated:
        case SaveResult::noWriteAccess:
        case SaveResult::temporaryNotOpened: return { notSaved, noAccess };
        case SaveResult::writeFailed:
        case SaveResult::replaceFailed: return { notSaved, diskError };
        case SaveResult::invalidState: return { "Save Failed", "We couldn't save your preset. Please try again." };
        case SaveResult::nameTooLong: return { "Invalid Name", "This preset name is too long. Please choose a shorter name." };
        case SaveResult::folderInTheWay:
            return { notSaved, "A folder with this name is in the way. Please choose another name; your preset wasn't saved." };
        case SaveResult::tooLarge:
            return { notSaved, "This preset would be larger than 4 MB, more than tonvik can load: its user IR lists hold too many or too long file paths. Your preset wasn't saved." };
    }
    // Each enumerator returns above, so this serves only a value outside the enumeration.
    return { notSaved, diskError };
}

juce::File userPresetFileFor (const PresetManager& manager, const juce::String& cleanName)
{
    if (cleanName.trim().isEmpty())
        return {};

    const auto file = manager.resolvePresetFile ("User/" + cleanName);
    // The name may come in uncleaned, so the resolved path decides. The "User" folder itself is
    // not its own child and is refused as well.
    return file.isAChildOf (manager.getPresetRoot().getChildFile ("User")) ? file : juce::File();
}

SaveResult checkSaveTarget (const PresetManager& manager, const juce::String& cleanName, juce::File& target)
{
    // Set before the checks, so after nameTooLong or folderInTheWay it still holds the refused
    // file; go by the result, not by whether the target is empty.
    target = userPresetFileFor (manager, cleanName);
    if (target == juce::File())
        return SaveResult::invalidName;

    // Counted in UTF-8 bytes, since 64 characters of four bytes each already take 256. A file name
    // of 242 bytes passes (242 + 13 = 255), one of 243 does not.
    if ((int) target.getFileName().getNumBytesAsUTF8() + temporaryNameExtraBytes > maxFileNameBytes)
        return SaveResult::nameTooLong;

    if (target.isDirectory())
        return SaveResult::folderInTheWay;

    return SaveResult::saved;
}

SaveResult writeUserPreset (PresetManager& manager, const juce::String& cleanName)
{
    const auto clean = sanitisePresetName (cleanName);
    if (clean.isEmpty())
        return SaveResult::invalidName;

    juce::File target;
    if (const auto checked = checkSaveTarget (manager, clean, target); checked != SaveResult::saved)
        return checked;

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() && (! folder.createDirectory().wasOk() || ! folder.isDirectory()))
        return SaveResult::folderNotCreated;
    // Replacing a file by renaming needs only the folder's permission on POSIX systems, so an
    // existing preset is asked itself; otherwise a read-only one would be overwritten.
    if (! (target.exists() ? target : folder).hasWriteAccess())
        return SaveResult::noWriteAccess;

    auto state = manager.parameters.copyState();
    if (! state.isValid())
        return SaveResult::invalidState;
    // The hook works on the copied state, and runs before the removals so that the two properties
    // stay out of the file even if the hook sets them.
    if (manager.onSaveState)
        manager.onSaveState (state);
    state.removeProperty ("cabUserBaseline", nullptr);
    state.removeProperty ("isStateA", nullptr);

    const auto xml = state.createXml();
    if (xml == nullptr)
        return SaveResult::invalidState;

    // A preset the reader would refuse is not written: the user would lose it unseen.
    juce::MemoryOutputStream text;
    // The whole text is built in memory first, so its size is known before any file is touched.
    // Exactly the maximum size still passes.
    xml->writeTo (text);
    if ((juce::int64) text.getDataSize() > PresetManager::maxPresetFileBytes)
        return SaveResult::tooLarge;

    // Deletes the temporary file when it goes out of scope, so the early returns below leave none
    // behind.
    juce::TemporaryFile temp (target, tonvik::state::temporarySiblingFor (target));
    {
        // The inner block closes the stream before the replacement; Windows would not move a file
        // that is still open.
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return SaveResult::temporaryNotOpened;

        out.write (text.getData(), text.getDataSize());
        out.flush();
        // The results of writing and flushing are not looked at above; a failure of either is kept
        // in the stream's status.
        if (out.getStatus().failed())
            return SaveResult::writeFailed;
    }

    // Up to this call an existing preset is untouched, so a failed write costs the user nothing
    // already saved.
    if (! temp.overwriteTargetFileWithTemporary())
        return SaveResult::replaceFailed;

    if (! target.existsAsFile() || target.isDirectory() || target.getSize() <= 0)
        return SaveResult::replaceFailed;

    return SaveResult::saved;
}

juce::File deletableUserPresetFile (const PresetManager& manager, const juce::String& name)
{
    // Refuses bare names and other folders before resolving. The prefix may be in any case, but
    // the containment check below still has the last word.
    if (! name.trim().startsWithIgnoreCase ("User/"))
        return {};

    const auto file = manager.resolvePresetFile (name);
    if (file == juce::File() || ! file.isAChildOf (manager.getPresetRoot().getChildFile ("User")))
        return {};

    return file.existsAsFile() && ! file.isDirectory() ? file : juce::File();
}
} // namespace tonvik::presetui
