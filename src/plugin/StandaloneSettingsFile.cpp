#include "plugin/StandaloneSettingsFile.h"

#include <unistd.h>

namespace tonvik::plugin
{
namespace
{
// Linux's own bound on the links followed in one path.
constexpr int maxLinksFollowed = 40;

juce::File nearestExistingFolder (const juce::File& file)
{
    auto folder = file.getParentDirectory();
    while (! folder.exists() && folder != folder.getParentDirectory())
        folder = folder.getParentDirectory();
    return folder;
}
} // namespace

juce::File settingsFileBehindLinks (const juce::File& file)
{
    auto target = file;
    for (int i = 0; i < maxLinksFollowed && target.isSymbolicLink(); ++i)
        target = target.getLinkedTarget();
    return target.isSymbolicLink() ? file : target;
}

bool canSaveSettingsAt (const juce::File& file)
{
    const auto folder = nearestExistingFolder (file);
    // access() and not File::hasWriteAccess, which says yes to root even on a read-only mount.
    return folder.isDirectory() && ::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) == 0;
}

juce::String unsavedSettingsNotice (const juce::File& file)
{
    juce::String text;
    text << "The folder \"" << nearestExistingFolder (file).getFullPathName() << "\" cannot be written to, so the "
         << "settings of this session (audio device, sound, window) will not be saved in \"" << file.getFullPathName()
         << "\".";
    return text;
}
} // namespace tonvik::plugin
