/*
 * Writes preset files, loads them through PresetManager and reads the parameters back from the
 * host. A load either applies the whole preset, with defaults for missing entries and the bypass
 * left alone, or returns false and changes nothing. The onLoadState hook gets the normalised tree
 * once a file has passed the checks, and its false return also leaves the parameters as they were.
 * Tests set known values before each load, so that an applied, a defaulted and an untouched
 * parameter can be told apart.
 */
#include "TestParameters.h"
#include "state/PresetManager.h"
#include "support/HostileFiles.h"

#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Entries and root name go in as raw markup, so the refusal cases can build conflicting or badly
// nested files with the same helper.
juce::String presetText (const juce::String& entries, const juce::String& root = "tonvikParams")
{
    return header + "<" + root + ">\n" + entries + "</" + root + ">\n";
}

// The value is text, so "25000", "7.0" or "1,5" reaches the file exactly as written, without a
// number conversion in between.
juce::String entry (const char* id, const char* value)
{
    return juce::String ("  <PARAM id=\"") + id + "\" value=\"" + value + "\"/>\n";
}

// The host is declared before the manager because the manager is built from its apvts. Members are
// destroyed in reverse order, so the host also outlives the manager.
class PresetLoading : public ::testing::Test
{
protected:
    tonvik::test::ParameterHost host;
    PresetManager manager { host.apvts, "tonvikLoading" };

    // Writes below the User folder and replaces an earlier file of that name. The two false flags
    // mean no UTF-16 and no byte order mark, and line ends stay a single LF, so the file size
    // equals the UTF-8 size of the text. The size limit test depends on that.
    juce::File write (const juce::String& name, const juce::String& text)
    {
        auto file = manager.getPresetRoot().getChildFile ("User").getChildFile (name + ".zlm");
        EXPECT_TRUE (file.replaceWithText (text, false, false, "\n"));
        return file;
    }
};
} // namespace

TEST_F (PresetLoading, StoredBypassIsNeverApplied)
{
    // The file always stores the opposite of the current bypass, so applying it would show in both
    // rounds. Push goes back to 0 each time, and its 33 proves that the rest of the preset was
    // loaded.
    for (const bool bypassBefore : { false, true })
    {
        host.set ("bypassOn", bypassBefore ? 1.0f : 0.0f);
        host.set ("push", 0.0f);
        const auto file = write ("Bypass", presetText (entry ("bypassOn", bypassBefore ? "0" : "1") + entry ("push", "33")));

        ASSERT_TRUE (manager.loadPresetFile (file));
        EXPECT_EQ (host.plain ("bypassOn") > 0.5f, bypassBefore);
        EXPECT_FLOAT_EQ (host.plain ("push"), 33.0f);
    }
}

TEST_F (PresetLoading, MissingEntriesTakeDefaultsAndValuesAreLimited)
{
    // These three are moved off their defaults first. cabBlend and eq1k are missing from the file
    // and must fall back to 0; without this step a load that ignored missing entries would pass as
    // well.
    host.set ("cabBlend", 0.8f);
    host.set ("eq1k", 5.0f);
    host.set ("cabEqLPF", 4000.0f);

    // The old mix entry is tolerated and has no effect on cabBlend. The cabEqLPF of 25000 is
    // limited to 20001 and does not make the file invalid.
    const auto file = write ("Partial", presetText (entry ("mix", "0.3") + entry ("cabEqLPF", "25000")
                                                    + entry ("outputGain", "-8.70") + entry ("cab1Index", "7.0")));
    ASSERT_TRUE (manager.loadPresetFile (file));

    EXPECT_FLOAT_EQ (host.plain ("cabBlend"), 0.0f);
    EXPECT_FLOAT_EQ (host.plain ("eq1k"), 0.0f);
    EXPECT_FLOAT_EQ (host.plain ("cabEqLPF"), 20001.0f);
    EXPECT_NEAR (host.plain ("outputGain"), -8.7f, 1e-4f);
    EXPECT_FLOAT_EQ (host.plain ("cab1Index"), 7.0f);
    EXPECT_FLOAT_EQ (host.plain ("cab2Index"), 10.0f);
    EXPECT_FLOAT_EQ (host.plain ("unmudThresh"), -6.0f);
}

TEST_F (PresetLoading, RefusedFilesChangeNothing)
{
    host.set ("push", 12.0f);
    host.set ("size", 34.0f);
    const auto before = host.snapshot();

    int hookCalls = 0;
    // The hook agrees to everything, so it cannot be the reason for a refusal. Its counter must
    // stay 0: a bad file has to be turned away before the hook can act on its libraries.
    manager.onLoadState = [&] (const juce::ValueTree&) { ++hookCalls; return true; };

    struct Case { const char* name; juce::String text; };
    // Many cases start with a valid push of 50. A loader that applied entries while reading would
    // move push from 12 to 50 before it reached the fault, and the snapshot would differ. In the
    // nesting case the root is level one, so D is the fifth level, one more than the scan allows.
    const Case cases[] = {
        { "unknown parameter", presetText (entry ("push", "50") + entry ("volume", "1")) },
        { "value that is no number", presetText (entry ("push", "50") + entry ("size", "1,5")) },
        { "same id with different values", presetText (entry ("push", "50") + entry ("push", "51")) },
        { "root tag in other letter case", presetText (entry ("push", "50"), "TonvikParams") },
        { "another root", presetText (entry ("push", "50"), "tonvikState") },
        { "unbalanced markup", header + "<tonvikParams>" + entry ("push", "50") },
        { "nested too deep", presetText ("<A><B><C><D/></C></B></A>") },
        { "document type declaration", "<!DOCTYPE x>" + presetText (entry ("push", "50")) },
        { "not XML", "push = 50" },
        { "empty file", "" },
        { "malformed user libraries", presetText (entry ("push", "50") + "<USER_CABS><CAB slot=\"1\" selected=\"0\"/></USER_CABS>") },
        { "processing instruction followed by text (the parser would loop forever)", presetText (entry ("push", "50") + "<?x?>t") },
        { "repeated attribute read differently by element and tree", presetText ("<PARAM id=\"push\" id=\"size\" value=\"50\"/>") },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (manager.loadPresetFile (write ("Refused", c.text))) << c.name;
        EXPECT_EQ (host.snapshot(), before) << c.name;
    }

    // Malformed UTF-8 would let the framework's parser read past its buffer.
    const auto badUtf8 = manager.getPresetRoot().getChildFile ("User/BadUtf8.zlm");
    auto bytes = presetText (entry ("push", "50")).toStdString();
    // 0xC3 announces a two-byte character, but the byte after it is the opening bracket, which
    // cannot continue one. The file is written as raw bytes so that no text conversion repairs the
    // sequence.
    bytes.insert (bytes.find ("<PARAM"), "\xC3");
    ASSERT_TRUE (badUtf8.replaceWithData (bytes.data(), bytes.size()));
    EXPECT_FALSE (manager.loadPresetFile (badUtf8));

    // Three paths with nothing to read: an empty File, a name that does not exist, and a folder.
    EXPECT_FALSE (manager.loadPresetFile (juce::File()));
    EXPECT_FALSE (manager.loadPresetFile (manager.getPresetRoot().getChildFile ("User/Missing.zlm")));
    EXPECT_FALSE (manager.loadPresetFile (manager.getPresetRoot().getChildFile ("User")));

    // A named pipe would block the reader forever; a device would never end.
    const auto fifo = manager.getPresetRoot().getChildFile ("User/Pipe.zlm");
    // mkfifo fails when the path already exists, so the test needs a preset folder without an
    // earlier Pipe.zlm.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    {
        // The watchdog must exist before the load starts and is asked only after it returns. The
        // refusal alone would not show whether the load had first waited on the pipe.
        const tonvik::test::FifoWatchdog watchdog (fifo);
        EXPECT_FALSE (manager.loadPresetFile (fifo));
        EXPECT_FALSE (watchdog.fired()) << "the load waited on the pipe";
    }
    const auto device = manager.getPresetRoot().getChildFile ("User/Zero.zlm");
    // The link has an ordinary preset name, so only a look at what it points to reveals the
    // device.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));
    EXPECT_FALSE (manager.loadPresetFile (device));
    EXPECT_EQ (hookCalls, 0);
    EXPECT_EQ (host.snapshot(), before);
}

TEST_F (PresetLoading, SizeLimit)
{
    const auto body = presetText (entry ("push", "61"));
    // The 7 bytes taken off are the comment's own marks, four to open and three to close. The text
    // is plain ASCII, so one character is one byte.
    const auto padTo = [&] (juce::int64 size)
    {
        // A comment fills the file to the exact size; the scan and the parser skip it.
        const auto fill = (int) (size - body.getNumBytesAsUTF8() - 7);
        return body + "<!--" + juce::String::repeatedString (" ", fill) + "-->";
    };

    constexpr juce::int64 limit = 4194304; // 4 MiB
    const auto atLimit = write ("AtLimit", padTo (limit));
    // Confirms that the padding came out right; otherwise the test could pass with a file that is
    // not at the limit at all.
    ASSERT_EQ (atLimit.getSize(), limit);
    EXPECT_TRUE (manager.loadPresetFile (atLimit));
    EXPECT_FLOAT_EQ (host.plain ("push"), 61.0f);

    // Push still holds 61 from the accepted file, and the larger file stores 61 too. Without this
    // reset a wrongly accepted load could not be told from a refusal.
    host.set ("push", 0.0f);
    const auto overLimit = write ("OverLimit", padTo (limit + 1));
    ASSERT_EQ (overLimit.getSize(), limit + 1);
    EXPECT_FALSE (manager.loadPresetFile (overLimit));
    EXPECT_FLOAT_EQ (host.plain ("push"), 0.0f);
}

TEST_F (PresetLoading, UserLibraryHookSeesTheTreeAndCanRefuse)
{
    const auto libraries = juce::String ("<USER_CABS><CAB slot=\"1\" selected=\"1\"><IR path=\"/irs/one.wav\"/></CAB>"
                                         "<CAB slot=\"2\" selected=\"0\"/></USER_CABS>");
    const auto file = write ("WithLibraries", presetText (entry ("push", "70") + libraries));

    juce::ValueTree seen;
    int calls = 0;
    // The copy is needed because ValueTree handles share their data: a plain assignment would show
    // later changes to the tree, not what the hook was given.
    manager.onLoadState = [&] (const juce::ValueTree& tree) { ++calls; seen = tree.createCopy(); return false; };

    host.set ("push", 5.0f);
    EXPECT_FALSE (manager.loadPresetFile (file));
    EXPECT_EQ (calls, 1);
    EXPECT_FLOAT_EQ (host.plain ("push"), 5.0f);
    ASSERT_TRUE (seen.getChildWithName ("USER_CABS").isValid());
    EXPECT_EQ (seen.getChildWithName ("USER_CABS").getChild (0).getChild (0)["path"].toString(), "/irs/one.wav");
    // The hook is handed the normalised tree: every parameter but the bypass.
    int entries = 0;
    for (const auto& child : seen)
        entries += child.hasType ("PARAM") ? 1 : 0;
    EXPECT_EQ (entries, 30);

    // The same file now loads because the hook agrees, so the earlier refusal came from the hook
    // alone.
    manager.onLoadState = [&] (const juce::ValueTree&) { ++calls; return true; };
    EXPECT_TRUE (manager.loadPresetFile (file));
    EXPECT_EQ (calls, 2);
    EXPECT_FLOAT_EQ (host.plain ("push"), 70.0f);

    // A factory preset has no user libraries; the hook still runs so they can be emptied.
    juce::ValueTree factorySeen;
    manager.onLoadState = [&] (const juce::ValueTree& tree) { factorySeen = tree.createCopy(); return true; };
    ASSERT_TRUE (manager.loadPresetFile (manager.resolvePresetFile ("Factory/Mud Be Gone")));
    ASSERT_TRUE (factorySeen.isValid());
    EXPECT_FALSE (factorySeen.getChildWithName ("USER_CABS").isValid());
}

TEST_F (PresetLoading, ByteOrderMarkAndStateFlagAreTolerated)
{
    const auto file = manager.getPresetRoot().getChildFile ("User/Bom.zlm");
    struct Case { const char* declaration; const char* size; };
    // Each case stores a different size. A load that did nothing would leave the previous case's
    // value behind and fail the comparison.
    const Case cases[] = {
        { "", "44" },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "55" },
        { "<?xml version=\"1.0\"?>", "66" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.declaration);
        juce::MemoryOutputStream out;
        // These three bytes are the UTF-8 byte order mark. They go through a stream because the
        // write helper leaves the mark out.
        out.writeByte ((char) 0xef);
        out.writeByte ((char) 0xbb);
        out.writeByte ((char) 0xbf);
        out << c.declaration << "<tonvikParams isStateA=\"1\">" << entry ("size", c.size) << "</tonvikParams>";
        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));

        EXPECT_TRUE (manager.loadPresetFile (file));
        EXPECT_FLOAT_EQ (host.plain ("size"), juce::String (c.size).getFloatValue());
    }
}

TEST_F (PresetLoading, AFloodOfEntriesIsRefusedNoSlowerThanAPresetOfItsSizeLoads)
{
    // As large as a preset may be with the largest user libraries: paths of ampersands. Written
    // to a stream: a string grown by each part copies itself again every time.
    juce::MemoryOutputStream cabs;
    // Each ampersand takes five characters in the file, so one path is about 3750 characters long.
    // Two cabs of 512 paths come to roughly 3.9 million, just below the limit of 4194304.
    const auto ampersands = juce::String::repeatedString ("&amp;", 750);
    cabs << "<USER_CABS>";
    for (int cab = 1; cab <= 2; ++cab)
    {
        cabs << "<CAB slot=\"" << cab << "\" selected=\"1\">";
        for (int i = 0; i < 512; ++i)
            cabs << "<IR path=\"/" << i << "/" << ampersands << ".wav\"/>";
        cabs << "</CAB>";
    }
    cabs << "</USER_CABS>";
    const auto normalText = presetText (entry ("push", "33") + cabs.toString());
    // One entry is 32 characters long, so 128000 of them make 4096000. All repeat the same value,
    // which is no conflict, so it is their number that has to lead to the refusal.
    const auto floodText = presetText (juce::String::repeatedString (entry ("push", "33"), 128000));
    ASSERT_LT (normalText.length(), PresetManager::maxPresetFileBytes);
    ASSERT_LT (floodText.length(), PresetManager::maxPresetFileBytes);
    ASSERT_GT (floodText.length(), normalText.length() * 9 / 10);

    // The faster of two runs counts, which dampens a slow first read or a busy machine. The loaded
    // flag reports the last run only.
    const auto fastestLoad = [this] (const juce::File& file, bool& loaded)
    {
        double fastest = 1.0e9;
        for (int run = 0; run < 2; ++run)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            loaded = manager.loadPresetFile (file);
            fastest = std::min (fastest, juce::Time::getMillisecondCounterHiRes() - start);
        }
        return fastest;
    };

    bool loaded = false;
    if (tonvik::test::underSanitizer)
    {
        // Times say nothing under a sanitizer, and the normal load alone takes minutes there;
        // one refusal of the flood is what is left to check.
        EXPECT_FALSE (manager.loadPresetFile (write ("Flood", floodText)));
        return;
    }
    const auto normalMs = fastestLoad (write ("Libraries", normalText), loaded);
    ASSERT_TRUE (loaded);
    const auto floodMs = fastestLoad (write ("Flood", floodText), loaded);
    EXPECT_FALSE (loaded);
    // The bound grows with the measured normal load, so it suits slow machines too: at 100 ms the
    // flood may take 600 ms. The fixed 200 ms keep very short times from failing on noise.
    EXPECT_LT (floodMs, 4.0 * normalMs + 200.0) << "a preset of its size: " << normalMs << " ms";
}
