/*
 * Replaces a file's content by writing to a randomly named sibling, which takes the target's place
 * only after the write and flush have succeeded.
 */
#include "state/SafeFileWrite.h"

namespace tonvik::state
{
juce::File temporarySiblingFor (const juce::File& target)
{
    auto& random = juce::Random::getSystemRandom();
    for (;;)
    {
        const auto candidate = target.getSiblingFile ("." + target.getFileName() + ".tmp"
                                                      + juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8));
        if (! candidate.exists())
            return candidate;
    }
}

bool writeFileSafely (const juce::File& target, const void* data, size_t size)
{
    if (size == 0 || data == nullptr || target == juce::File())
        return false;

    const auto parent = target.getParentDirectory();
    if (! parent.isDirectory() && ! parent.createDirectory())
        return false;
    if (! parent.isDirectory() || ! parent.hasWriteAccess())
        return false;

    // Its destructor deletes the temporary file, so the early returns below do not leave it
    // behind.
    juce::TemporaryFile temp (target, temporarySiblingFor (target));
    {
        // The inner scope closes the stream before the replacement, since Windows may refuse to
        // move a file that is still open.
        juce::FileOutputStream out (temp.getFile(), 32768);
        if (! out.openedOk())
            return false;

        if (! out.write (data, size))
            return false;
        // Small writes may still sit in the buffer, so a full disk may show only here.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary()
        && target.existsAsFile()
        && target.getSize() == (juce::int64) size;
}
} // namespace tonvik::state
