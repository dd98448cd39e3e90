#include "state/SafeFileWrite.h"

namespace tonvik::state
{
bool writeFileSafely (const juce::File& target, const void* data, size_t size)
{
    if (size == 0 || data == nullptr || target == juce::File())
        return false;

    const auto parent = target.getParentDirectory();
    if (! parent.isDirectory() && ! parent.createDirectory())
        return false;
    if (! parent.isDirectory() || ! parent.hasWriteAccess())
        return false;

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile(), 32768);
        if (! out.openedOk())
            return false;

        if (! out.write (data, size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary()
        && target.existsAsFile()
        && target.getSize() == (juce::int64) size;
}
} // namespace tonvik::state
