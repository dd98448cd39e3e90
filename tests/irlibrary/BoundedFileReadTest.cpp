/*
 * Runs readRegularFile over a table of paths, from plain files around a byte limit to a folder, a
 * device and a FIFO, and checks both the status and the size of the output block. The files are
 * made while the table is built, so they are in place before the loop starts. Each read happens
 * under a FifoWatchdog, which tells a refusal from a wait.
 */
#include "IRTestFiles.h"
#include "irlibrary/BoundedFileRead.h"
#include "support/HostileFiles.h"

#include <gtest/gtest.h>

using namespace tonvik::userir;

TEST (BoundedFileRead, ReadsRegularFilesUpToTheLimitAndNothingElse)
{
    tonvik::test::ScratchFolder scratch;
    const auto sized = [&] (const char* name, size_t bytes)
    {
        const auto file = scratch.folder.getChildFile (name);
        // The stream is destroyed as the lambda returns, which flushes and closes it before the
        // row is read. Opening it is enough to create the file for the zero-byte row.
        juce::FileOutputStream out (file);
        if (bytes > 0)
            out.write (juce::MemoryBlock (bytes, true).getData(), bytes);
        return file;
    };
    const auto fifo = scratch.folder.getChildFile ("pipe");
    ASSERT_TRUE (tonvik::test::makeFifoAt (fifo));

    struct Case { const char* what; juce::File file; size_t maxBytes; FileReadStatus expected; size_t bytes; };
    const Case cases[] = {
        { "empty", sized ("empty", 0), 1000, FileReadStatus::ok, 0 },
        { "one byte below the limit", sized ("below", 999), 1000, FileReadStatus::ok, 999 },
        { "at the limit", sized ("at", 1000), 1000, FileReadStatus::ok, 1000 },
        { "one byte above the limit", sized ("above", 1001), 1000, FileReadStatus::tooLarge, 0 },
        // The file system says 0 bytes; the read still stops one byte past the limit.
        { "a file that reports no size", juce::File ("/proc/self/status"), 10, FileReadStatus::tooLarge, 0 },
        { "missing", scratch.folder.getChildFile ("missing"), 1000, FileReadStatus::cannotOpen, 0 },
        { "folder", scratch.folder, 1000, FileReadStatus::cannotOpen, 0 },
        { "device", juce::File ("/dev/zero"), 1000, FileReadStatus::cannotOpen, 0 },
        { "FIFO", fifo, 1000, FileReadStatus::cannotOpen, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const tonvik::test::FifoWatchdog watchdog (c.file);
        // Starts with 9 bytes so that the rows expecting size 0 show the block was emptied, not
        // merely left alone.
        juce::MemoryBlock out ("left over", 9);
        EXPECT_EQ (readRegularFile (c.file, c.maxBytes, out), c.expected);
        EXPECT_EQ (out.getSize(), c.bytes);
        EXPECT_FALSE (watchdog.fired()) << "the read waited on the file";
    }
}
