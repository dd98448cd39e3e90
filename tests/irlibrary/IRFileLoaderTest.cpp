/*
 * Tests loadIRFile by writing generated or patched WAV and AIFF bytes to a scratch folder, loading
 * them by path and checking the result code, the decoded buffer and the running byte count. Small
 * helpers damage or extend a valid file in one respect, so a refusal can be traced to that change.
 * A table covers the result codes; the later tests cover odd paths, sample accuracy, the stereo
 * mix, container formats and home-folder paths.
 */
#include "IRTestFiles.h"
#include "irlibrary/IRFileLoader.h"
#include "support/HostileFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tonvik::userir;
using namespace tonvik::test;

namespace
{
uint8_t* bytesOf (juce::MemoryBlock& block) { return static_cast<uint8_t*> (block.getData()); }

// Takes the block by value, so the patch lands on a copy. Offset 12 is the 8-byte chunk header,
// the 2-byte format tag and the 2-byte channel count. Only the sample rate changes; the byte-rate
// field after it keeps its old value.
juce::MemoryBlock withWavRate (juce::MemoryBlock wav, uint32_t rate)
{
    putLE32 (bytesOf (wav) + findChunk (wav, "fmt ") + 12, rate);
    return wav;
}

/** Appends a chunk of `bodySize` zero bytes (no pad byte) and fixes the outer size. */
juce::MemoryBlock withTrailingChunk (juce::MemoryBlock block, const char* id, size_t bodySize)
{
    // FORM files store sizes big-endian and RIFF files little-endian, so the container decides how
    // both sizes below are written.
    const bool aiff = std::memcmp (block.getData(), "FORM", 4) == 0;
    const auto start = block.getSize();
    block.setSize (start + 8 + bodySize, true);
    // Fetched after setSize, which may move the data; a pointer taken earlier could dangle.
    auto* b = bytesOf (block);
    std::memcpy (b + start, id, 4);
    aiff ? putBE32 (b + start + 4, (uint32_t) bodySize) : putLE32 (b + start + 4, (uint32_t) bodySize);
    // The outer size leaves out the container's own 8-byte id and size fields.
    aiff ? putBE32 (b + 4, (uint32_t) block.getSize() - 8) : putLE32 (b + 4, (uint32_t) block.getSize() - 8);
    return block;
}

// Leaves the size fields as they were, so the headers may now claim more than the file holds.
// Cutting 100 bytes from 4800 16-bit frames loses 50 samples and must fail. Cutting 1 byte after
// 4801 one-byte frames removes only the pad byte of an odd-sized chunk and must still load.
juce::MemoryBlock withoutLastBytes (juce::MemoryBlock block, size_t n)
{
    block.setSize (block.getSize() - n);
    return block;
}

struct LoadCase
{
    const char* name;
    const char* fileName;
    // A function rather than a block, so a row's bytes are built only when that row runs and the 4
    // MB files are not all held at once.
    std::function<juce::MemoryBlock()> make;
    IRLoadError expected;
    uint64_t bytesUsedBefore = 0;
};

// Sets the byte count to the row's starting value before loading. The count is handed back through
// `used`, so the caller can compare it with the length decoded into `ir`.
IRLoadError loadBytes (const ScratchFolder& scratch, const LoadCase& c, CabCore::UserIRBank::IR& ir, uint64_t& used)
{
    const auto file = scratch.write (c.fileName, c.make());
    used = c.bytesUsedBefore;
    return loadIRFile (file.getFullPathName(), ir, used);
}

juce::MemoryBlock toneWav (int frames, double rate = 48000.0) { return makeWav (rate, 1, frames, 16); }
} // namespace

// Many rows sit in pairs on either side of a limit. Three seconds is 144000 frames at 48 kHz and
// 132300 at 44.1 kHz; one frame more must be refused, so the limit has to follow the file's own
// rate.
TEST (IRFileLoader, SkipReasonTable)
{
    // A sample costs 4 bytes, so 4800 of them need 19200. Starting at 134198528 bytes used, the
    // load ends exactly on the budget; starting one byte higher, it must be refused.
    const uint64_t budget = 134217728; // 128 MiB of samples per cab
    // For the file-size rows, the JUNK body is the target size less the tone file and less 8 for
    // the chunk's own header, so the finished file has exactly the named number of bytes.
    const std::vector<LoadCase> cases {
        { "mono 16-bit WAV", "a.wav", [] { return toneWav (4800); }, irLoaded },
        { "upper-case extension", "A.WAV", [] { return toneWav (4800); }, irLoaded },
        { "mixed-case AIFF extension", "a.AiFf", [] { return makeAiff (44100, 2, 4410, 24); }, irLoaded },
        { "aif extension", "a.aif", [] { return makeAiff (44100, 1, 4410, 8); }, irLoaded },
        { "mp3 extension", "a.mp3", [] { return toneWav (4800); }, irNotWavOrAiff },
        { "no extension", "a", [] { return toneWav (4800); }, irNotWavOrAiff },
        { "exactly 4194304 bytes", "big.wav",
          [] { auto w = toneWav (4800); return withTrailingChunk (w, "JUNK", 4194304 - w.getSize() - 8); }, irLoaded },
        { "4194305 bytes", "big.wav",
          [] { auto w = toneWav (4800); return withTrailingChunk (w, "JUNK", 4194305 - w.getSize() - 8); }, irLargerThan4MB },
        { "exactly 3 seconds", "a.wav", [] { return toneWav (144000); }, irLoaded },
        { "3 seconds and one sample", "a.wav", [] { return toneWav (144001); }, irLongerThan3Seconds },
        { "exactly 3 seconds at 44.1 kHz", "a.wav", [] { return toneWav (132300, 44100.0); }, irLoaded },
        { "3 seconds and one sample at 44.1 kHz", "a.wav", [] { return toneWav (132301, 44100.0); }, irLongerThan3Seconds },
        { "text named .wav", "a.wav", [] { juce::MemoryBlock m; m.append ("hello, world", 12); return m; }, irUnreadable },
        { "empty file", "a.wav", [] { return juce::MemoryBlock(); }, irUnreadable },
        { "three channels", "a.wav", [] { return makeWav (48000, 3, 4800, 16); }, irUnreadable },
        { "rate 999 Hz", "a.wav", [] { return withWavRate (toneWav (1000), 999); }, irUnreadable },
        { "rate 1000 Hz", "a.wav", [] { return withWavRate (toneWav (1000), 1000); }, irLoaded },
        { "rate 384000 Hz", "a.wav", [] { return withWavRate (toneWav (1000), 384000); }, irLoaded },
        { "rate 384001 Hz", "a.wav", [] { return withWavRate (toneWav (1000), 384001); }, irUnreadable },
        { "rate above the int range", "a.wav", [] { return withWavRate (toneWav (1000), 0x80000000u); }, irUnreadable },
        { "silent", "a.wav", [] { return makeWav (48000, 1, 4800, 16, [] (int, int) { return 0.0f; }); }, irSilent },
        { "below 1e-9 everywhere", "a.wav",
          [] { return makeWav (48000, 2, 4800, 32, [] (int, int) { return 5.0e-10f; }); }, irSilent },
        { "a NaN sample", "a.wav",
          [] { return makeWav (48000, 1, 4800, 32, [] (int, int i) { return i == 7 ? std::nanf ("") : 0.1f; }); }, irUnreadable },
        { "an infinite sample", "a.wav",
          [] { return makeWav (48000, 2, 4800, 32, [] (int c, int i) { return c == 1 && i == 9 ? INFINITY : 0.1f; }); }, irUnreadable },
        { "data chunk cut short", "a.wav", [] { return withoutLastBytes (toneWav (4800), 100); }, irUnreadable },
        { "AIFF frame count above its sound chunk", "a.aiff",
          [] { auto a = makeAiff (48000, 1, 4800, 16);
               // Offset 10 is the 8-byte chunk header plus the 2-byte channel count, which is
               // where COMM keeps its frame count. It now claims 4801 frames while the sound chunk
               // holds 4800.
               putBE32 (bytesOf (a) + findChunk (a, "COMM") + 10, 4801); return a; }, irUnreadable },
        { "AIFF-C big-endian", "a.aifc.aif", [] { return makeAifc ("NONE", 48000, 2, 4800, 16); }, irLoaded },
        { "AIFF-C little-endian 24-bit", "a.aif", [] { return makeAifc ("sowt", 48000, 1, 4800, 24); }, irLoaded },
        { "AIFF-C float", "a.aif", [] { return makeAifc ("fl32", 96000, 2, 4800, 32); }, irLoaded },
        { "AIFF-C compressed", "a.aif", [] { return makeAifc ("ima4", 48000, 1, 4800, 16); }, irUnreadable },
        { "RF64", "a.wav", [] { return asRF64 (makeWav (48000, 2, 4800, 24)); }, irLoaded },
        { "WAV with bext, smpl, cue, LIST and inst chunks", "a.wav",
          [] { return makeWav (48000, 2, 4800, 24, decayingTone, richMetadata()); }, irLoaded },
        { "AIFF with MARK and INST chunks", "a.aiff",
          [] { return makeAiff (48000, 1, 4800, 16, decayingTone, richMetadata()); }, irLoaded },
        { "last chunk without its pad byte", "a.wav", [] { return withoutLastBytes (makeWav (48000, 1, 4801, 8), 1); }, irLoaded },
        { "fits the memory left exactly", "a.wav", [] { return toneWav (4800); }, irLoaded, budget - 4 * 4800 },
        { "one byte too many for the memory left", "a.wav", [] { return toneWav (4800); }, irNoRoomInCab, budget - 4 * 4800 + 1 },
    };

    ScratchFolder scratch;
    for (const auto& c : cases)
    {
        CabCore::UserIRBank::IR ir;
        uint64_t used = 0;
        const auto code = loadBytes (scratch, c, ir, used);
        EXPECT_EQ (code, c.expected) << c.name;
        // A load adds 4 bytes per decoded sample to the count; a refusal must leave the count
        // where it started. A 4800-frame tone starting from 0 ends at 19200.
        EXPECT_EQ (used, c.bytesUsedBefore + (code == irLoaded ? 4 * (uint64_t) ir.buffer.getNumSamples() : 0)) << c.name;
    }
}

TEST (IRFileLoader, PathsThatAreNotOrdinaryFiles)
{
    ScratchFolder scratch;
    CabCore::UserIRBank::IR ir;
    // Shared by all the loads below and checked once at the end, so a charge made by one of the
    // refused paths would show up there.
    uint64_t used = 0;

    EXPECT_EQ (loadIRFile (scratch.folder.getChildFile ("gone.wav").getFullPathName(), ir, used), irUnreadable);

    // The .wav ending matters: without it the extension check would answer irNotWavOrAiff and the
    // folder itself would not be tested.
    const auto folder = scratch.folder.getChildFile ("folder.wav");
    folder.createDirectory();
    EXPECT_EQ (loadIRFile (folder.getFullPathName(), ir, used), irUnreadable);

    // Nobody ever writes into this pipe: opening it must not wait for a writer.
    const auto fifo = scratch.folder.getChildFile ("pipe.wav");
    // Mode 0600 lets the owner open the pipe, so the test is not satisfied by a mere permission
    // error.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    {
        // Must be set up before the load, because a blocked open would not return to run later
        // lines.
        const tonvik::test::FifoWatchdog watchdog (fifo);
        EXPECT_EQ (loadIRFile (fifo.getFullPathName(), ir, used), irUnreadable);
        EXPECT_FALSE (watchdog.fired()) << "the loader waited on the pipe";
    }

    EXPECT_EQ (loadIRFile ("relative/a.wav", ir, used), irUnreadable);
    // The path is 1 + 2044 + 4 = 2049 characters. It names no existing file either, yet must
    // report its length rather than the irUnreadable a missing file gets.
    EXPECT_EQ (loadIRFile ("/" + juce::String::repeatedString ("a", 2044) + ".wav", ir, used), irPathTooLong);
    EXPECT_EQ (used, 0u);
}

TEST (IRFileLoader, StoresTheSamplesAsWrittenAndNamesTheIR)
{
    ScratchFolder scratch;
    const auto file = scratch.write ("Room Mic 3.wav", makeWav (44100, 1, 2000, 24));
    CabCore::UserIRBank::IR ir;
    // Starts above zero to show that the loader adds to the count instead of overwriting it: 100 +
    // 8000 = 8100.
    uint64_t used = 100;

    ASSERT_EQ (loadIRFile (file.getFullPathName(), ir, used), irLoaded);
    EXPECT_EQ (ir.sampleRate, 44100.0);
    EXPECT_EQ (ir.name, "Room Mic 3");
    EXPECT_EQ (ir.path, file.getFullPathName());
    EXPECT_EQ (used, 100u + 4 * 2000);
    ASSERT_EQ (ir.buffer.getNumChannels(), 1);
    ASSERT_EQ (ir.buffer.getNumSamples(), 2000);

    // Keeping only the largest error gives one failure message for a bad decode instead of up to
    // 2000.
    float worstError = 0.0f;
    for (int i = 0; i < 2000; ++i)
        worstError = std::max (worstError, std::abs (ir.buffer.getSample (0, i) - decayingTone (0, i)));
    EXPECT_LT (worstError, 2.0f / 8388608.0f); // within 24-bit quantisation
}

TEST (IRFileLoader, StereoBecomesTheAverageOfBothChannels)
{
    ScratchFolder scratch;
    // The two signals differ clearly, so a wrong mix stands out. At sample 0 the average is 0.5 *
    // (0.8 - 0.2) = 0.3, while the left channel alone would give 0.8 and a plain sum 0.6.
    const auto left = [] (int i) { return 0.8f * std::exp (-0.002f * (float) i); };
    const auto right = [] (int i) { return i % 2 == 0 ? -0.2f : 0.4f; };
    // Written as 32-bit float, so the tolerance below has to cover only float rounding, not
    // integer quantisation.
    const auto file = scratch.write ("st.wav", makeWav (48000, 2, 3000, 32, [&] (int c, int i) { return c == 0 ? left (i) : right (i); }));

    CabCore::UserIRBank::IR ir;
    uint64_t used = 0;
    ASSERT_EQ (loadIRFile (file.getFullPathName(), ir, used), irLoaded);
    ASSERT_EQ (ir.buffer.getNumChannels(), 1);

    float worstError = 0.0f;
    for (int i = 0; i < 3000; ++i)
        worstError = std::max (worstError, std::abs (ir.buffer.getSample (0, i) - 0.5f * (left (i) + right (i))));
    EXPECT_LT (worstError, 1.0e-6f);
    // The charge is for the mixed-down channel: 12000 bytes, not the 24000 that two channels would
    // take.
    EXPECT_EQ (used, 4u * 3000);
}

TEST (IRFileLoader, AllContainersDecodeTheSameSound)
{
    // 24-bit integers hold the float tone to within 2^-23; every container must give it back.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> files {
        { "wav24.wav", makeWav (48000, 2, 1500, 24) },
        { "wavfloat.wav", makeWav (48000, 2, 1500, 32) },
        { "wav24-extensible.wav", withExtensibleFormat (makeWav (48000, 2, 1500, 24)) },
        { "wavfloat-extensible.wav", withExtensibleFormat (makeWav (48000, 2, 1500, 32)) },
        { "rf64.wav", asRF64 (makeWav (48000, 2, 1500, 24)) },
        { "aiff24.aiff", makeAiff (48000, 2, 1500, 24) },
        { "aifc-be.aif", makeAifc ("NONE", 48000, 2, 1500, 24) },
        { "aifc-le.aif", makeAifc ("sowt", 48000, 2, 1500, 24) },
        { "aifc-float.aif", makeAifc ("fl32", 48000, 2, 1500, 32) },
    };

    // Confirms that the fixtures really differ: 1 is integer PCM, 3 is float and 0xfffe is the
    // extensible format. The indices rely on the table's order, so new rows belong after these.
    ASSERT_EQ (formatTagOf (files[0].second), 1);
    ASSERT_EQ (formatTagOf (files[1].second), 3);
    ASSERT_EQ (formatTagOf (files[2].second), 0xfffe);

    ScratchFolder scratch;
    for (const auto& [name, bytes] : files)
    {
        CabCore::UserIRBank::IR ir;
        uint64_t used = 0;
        // Asserts rather than expects, since the loop below would read samples from an empty
        // buffer after a failed load.
        ASSERT_EQ (loadIRFile (scratch.write (name, bytes).getFullPathName(), ir, used), irLoaded) << name;
        EXPECT_EQ (ir.sampleRate, 48000.0) << name;

        float worstError = 0.0f;
        for (int i = 0; i < 1500; ++i)
            worstError = std::max (worstError, std::abs (ir.buffer.getSample (0, i)
                                                         - 0.5f * (decayingTone (0, i) + decayingTone (1, i))));
        // Four 24-bit steps, about 4.8e-7, leave room for the rounding of two channels and of
        // their average.
        EXPECT_LT (worstError, 4.0f / 8388608.0f) << name;
    }
}

TEST (IRFileLoader, TildePathsResolveToTheHomeFolderAndStayAsWritten)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto file = home.getChildFile ("tilde-test.WAV");
    // The pointer and the size come from two separate temporary blocks. Both live until the end of
    // the statement, and equal arguments make them the same length.
    ASSERT_TRUE (file.replaceWithData (makeWav (48000, 1, 480).getData(), makeWav (48000, 1, 480).getSize()));

    CabCore::UserIRBank::IR ir;
    uint64_t used = 0;
    // This check and the next use EXPECT, so a failure still reaches the line that deletes the
    // file from the home folder.
    EXPECT_EQ (loadIRFile ("~/tilde-test.WAV", ir, used), irLoaded);
    // The stored path keeps its tilde although the load had to resolve it.
    EXPECT_EQ (ir.path, "~/tilde-test.WAV");
    file.deleteFile();
}
