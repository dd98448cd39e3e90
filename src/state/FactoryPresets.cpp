/*
 * Copies embedded presets to disk and keeps them in step with what is shipped. The install
 * functions write presets by resource key, while checkFactoryPresets compares files byte for byte,
 * repairs those that differ, and then removes presets that are no longer shipped. It knows the
 * latter from a marker file left by an earlier run, so the marker is read first and rewritten
 * last, after the repairs and deletions have succeeded.
 */
#include "state/FactoryPresets.h"

#include "state/RegularFile.h"
#include "state/SafeFileWrite.h"

#include <cstring>

namespace tonvik::state
{
namespace
{
// The marker holds a few dozen short lines; anything far larger is not ours and is ignored.
constexpr size_t maxMarkerBytes = 256 * 1024;

// A view of embedded data that it does not own; null `data` with size 0 means nothing was found.
struct Bytes
{
    const char* data = nullptr;
    int size = 0;
};

Bytes findByVariableName (const resources::ResourceSource& resources, const juce::String& name)
{
    Bytes b;
    b.data = resources.find (name.toRawUTF8(), b.size);
    if (b.data == nullptr)
        b.size = 0;
    return b;
}

// Tries the file name as a variable name first, then scans the resource list for a file name that
// matches regardless of case and looks up the variable name listed with it.
Bytes findShippedBytes (const resources::ResourceSource& resources, const juce::String& fileName)
{
    auto bytes = findByVariableName (resources, fileName);
    if (bytes.data != nullptr)
        return bytes;

    for (int i = 0; i < resources.count(); ++i)
        if (fileName.equalsIgnoreCase (juce::String (juce::CharPointer_UTF8 (resources.fileName (i)))))
            return findByVariableName (resources, juce::String (juce::CharPointer_UTF8 (resources.variableName (i))));

    return {};
}

// The sizes are compared before the bytes, so memcmp never runs past the end of what was read.
bool fileHoldsBytes (const juce::File& file, const Bytes& bytes)
{
    juce::MemoryBlock onDisk;
    return bytes.size >= 0 && readRegularFileBytes (file, (size_t) bytes.size, onDisk)
        && onDisk.getSize() == (size_t) bytes.size
        && std::memcmp (onDisk.getData(), bytes.data, (size_t) bytes.size) == 0;
}

// An unreadable marker gives an empty list, and the check then deletes nothing.
juce::StringArray readPreviousMarker (const juce::File& marker)
{
    juce::StringArray lines;
    juce::MemoryBlock bytes;
    if (readRegularFileBytes (marker, (size_t) maxMarkerBytes, bytes))
        lines.addLines (bytes.toString());
    return lines;
}
} // namespace

bool installFactoryPreset (const juce::String& resourceKey, const juce::File& target, bool overwrite,
                           const resources::ResourceSource& resources)
{
    // An existing file counts as success without looking at the resources.
    if (! overwrite && target.exists() && ! target.isDirectory())
        return true;

    // "Factory/Default.zlm" becomes "Factory_Default_zlm".
    auto variableName = resourceKey;
    for (auto c : { '.', ' ', '/', '\\' })
        variableName = variableName.replaceCharacter ((juce::juce_wchar) c, '_');

    const auto bytes = findByVariableName (resources, variableName);
    if (bytes.data == nullptr || bytes.size <= 0)
        return false;

    const auto parent = target.getParentDirectory();
    if (! parent.isDirectory() && ! parent.createDirectory())
        return false;

    // Unlike File::replaceWithData, this notices a short write instead of renaming it into place.
    return writeFileSafely (target, bytes.data, (size_t) bytes.size)
        && target.existsAsFile()
        && target.getSize() > 0;
}

void installFactoryPresets (const juce::File& presetRoot, const resources::ResourceSource& resources)
{
    const auto factory = presetRoot.getChildFile ("Factory");
    if (! factory.isDirectory() && ! factory.createDirectory())
        return;

    // Listed up front, so the default preset is attempted even when the resource list does not
    // name it.
    juce::StringArray names { "Default.zlm" };
    for (int i = 0; i < resources.count(); ++i)
    {
        const juce::String fileName (juce::CharPointer_UTF8 (resources.fileName (i)));
        if (fileName.endsWithIgnoreCase (".zlm") && ! names.contains (fileName))
            names.add (fileName);
    }

    for (const auto& name : names)
    {
        const auto target = factory.getChildFile (name);
        const bool overwrite = name.equalsIgnoreCase ("Default.zlm");
        // The key with the folder prefix is tried first and the bare name second, so a preset
        // embedded under either form is found.
        if (! installFactoryPreset ("Factory/" + name, target, overwrite, resources))
            installFactoryPreset (name, target, overwrite, resources);
    }
}

bool checkFactoryPresets (const juce::File& presetRoot,
                          const std::vector<FactoryPresetEntry>& shipped,
                          const resources::ResourceSource& resources)
{
    if (! presetRoot.isDirectory() && ! presetRoot.createDirectory())
        return false;
    if (! presetRoot.isDirectory() || ! presetRoot.hasWriteAccess())
        return false;

    const auto marker = presetRoot.getChildFile (shippedPresetsMarkerName);
    // Read before anything is written, because the list of the earlier run is needed for the
    // deletions below.
    const auto previous = readPreviousMarker (marker);

    juce::StringArray shippedPaths;
    int missing = 0, failures = 0;

    for (const auto& entry : shipped)
    {
        auto path = entry.presetPath;
        normalisePresetPath (path);
        if (! isSafePresetPath (path))
        {
            ++failures;
            continue;
        }
        // This list serves twice: it protects current presets from deletion and becomes the text
        // of the new marker.
        shippedPaths.addIfNotAlreadyThere (path);

        const auto bytes = findShippedBytes (resources, entry.fileName);
        if (bytes.data == nullptr || bytes.size <= 0)
        {
            ++missing;
            continue;
        }

        const auto target = presetRoot.getChildFile (path);
        if (! target.isAChildOf (presetRoot))
        {
            ++failures;
            continue;
        }

        // Matching files are left alone, so a repeated check with nothing changed rewrites no
        // preset.
        if (fileHoldsBytes (target, bytes))
            continue;

        // The file is read back after writing, so a write that reports success but left other
        // bytes still counts as a failure.
        if (! writeFileSafely (target, bytes.data, (size_t) bytes.size) || ! fileHoldsBytes (target, bytes))
            ++failures;
    }

    // Nothing is deleted while a shipped preset is missing or failed. The old marker stays, so a
    // later check can still find the outdated presets.
    if (missing != 0 || failures != 0)
        return false;

    int deletionFailures = 0;
    for (auto line : previous)
    {
        // Marker lines get the same normalising as shipped paths, otherwise a different spelling
        // of a current preset could look outdated.
        normalisePresetPath (line);
        if (! isRemovableFactoryPath (line) || shippedPaths.contains (line))
            continue;

        const auto file = presetRoot.getChildFile (line);
        // A file that is already gone is no failure; one that exists and cannot be deleted is.
        if (file.isAChildOf (presetRoot) && file.exists() && ! file.isDirectory() && ! file.deleteFile())
            ++deletionFailures;
    }

    // Keeping the old marker keeps the undeleted paths listed, so the next check tries them again.
    if (deletionFailures != 0)
        return false;

    shippedPaths.sortNatural();
    auto text = shippedPaths.joinIntoString ("\n");
    if (! shippedPaths.isEmpty())
        text << "\n";

    return writeFileSafely (marker, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace tonvik::state
