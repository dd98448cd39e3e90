#include "irlibrary/AudioChunkScan.h"
#include "irlibrary/IRFileLoader.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

using namespace tonvik::userir;

namespace
{
juce::File hostile (const char* name)
{
    return tonvik::test::sourceFolder().getChildFile ("tests/irlibrary/fixtures/hostile").getChildFile (name);
}
} // namespace

// Files whose chunk headers make the framework's own WAV and AIFF readers loop
// forever, allocate gigabytes, divide by zero or shift out of range, or that would
// do so in a loader that reads samples before checking the format. The loader must
// turn each away promptly without touching those code paths.
TEST (HostileFiles, AreTurnedAway)
{
    const std::vector<std::pair<const char*, IRLoadError>> cases {
        { "list-adtl-past-end.wav", irUnreadable },
        { "fuzz-list-adtl-1.wav", irUnreadable },
        { "fuzz-list-adtl-2.wav", irUnreadable },
        { "smpl-claims-4gb.wav", irUnreadable },
        { "bext-claims-4gb.wav", irUnreadable },
        { "cue-claims-4gb.wav", irUnreadable },
        { "inst-claims-4gb.wav", irUnreadable },
        { "aiff-inst-claims-4gb.aiff", irUnreadable },
        { "aiff-zero-bit-frames.aiff", irUnreadable },
        { "aiff-ssnd-offset-past-end.aiff", irUnreadable },
        { "fuzz-extensible-channel-mask.wav", irUnreadable },
        { "frame-wider-than-read-buffer.wav", irUnreadable },
        // The header's length is judged before any sample is read.
        { "data-claims-4gb.wav", irLongerThan3Seconds },
    };

    const auto onDisk = hostile ("").findChildFiles (juce::File::findFiles, false, "*");
    EXPECT_EQ (onDisk.size(), (int) cases.size()) << "every fixture needs a row";

    for (const auto& [name, expected] : cases)
    {
        ASSERT_TRUE (hostile (name).existsAsFile()) << name;
        CabCore::UserIRBank::IR ir;
        uint64_t used = 0;
        EXPECT_EQ (loadIRFile (hostile (name).getFullPathName(), ir, used), expected) << name;
        EXPECT_EQ (used, 0u) << name;
    }
}

TEST (HostileFiles, ChunkWalkRejectsChunksPastTheEnd)
{
    for (auto* name : { "list-adtl-past-end.wav", "smpl-claims-4gb.wav", "bext-claims-4gb.wav", "cue-claims-4gb.wav",
                        "inst-claims-4gb.wav", "aiff-inst-claims-4gb.aiff", "aiff-zero-bit-frames.aiff",
                        "fuzz-list-adtl-1.wav", "fuzz-list-adtl-2.wav" })
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (hostile (name).loadFileAsData (bytes)) << name;
        EXPECT_FALSE (scanAudioChunks (bytes.getData(), bytes.getSize()).has_value()) << name;
    }
}
