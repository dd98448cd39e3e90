/*
 * Tests how the list of factory impulse responses is built from a resource table, and which WAV
 * bytes are let into it. A set of small WAV images, each with its expected verdict, drives both
 * the validator and a check that accepted images open in the JUCE reader. FakeResources then feeds
 * buildFactoryIRList tables with chosen defects, which shows the gem order, the numbering and the
 * matching rules. The last test applies the same rules to the real embedded table and measures the
 * decoded audio once all 25 gems are there.
 */
#include "resources/FactoryIRs.h"
#include "engine/WavBytes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <map>

namespace wav = tonvik::test::wav;

namespace
{
// One WAV image and the verdict expected from isValidEmbeddedWav; the name doubles as the failure
// message.
struct ValidationCase
{
    const char* name;
    wav::Bytes bytes;
    bool accepted;
};

std::vector<ValidationCase> validationCases()
{
    using namespace wav;
    const auto format = fmt (1, 1, 44100, 24);
    const auto samples = data (300);
    // Offset at which a third chunk would start: the 12-byte RIFF header plus both chunks.
    const auto validPrefixSize = 12 + format.size() + samples.size();

    auto truncated = mono16();
    // One byte less than the smallest header: 12 bytes of RIFF header, 8 + 16 of fmt chunk and 8
    // of data chunk header make 44.
    truncated.resize (43);

    auto wrongRiffLength = mono16();
    // Bytes 4 to 7 hold the RIFF length, low byte first. The case is expected to pass, so the
    // validator must go by the real buffer size and not by this field.
    wrongRiffLength[4] = 0xff;
    wrongRiffLength[5] = 0xff;

    auto shortTail = mono16();
    // Seven bytes cannot hold the 8-byte chunk header of tag and length, so the walk over the
    // chunks has to end here without an error.
    shortTail.insert (shortTail.end(), { 'J', 'U', 'N', 'K', 1, 2, 3 });

    // With 32-bit offsets this size would wrap the walk back to the first chunk.
    const auto wrapsToFirstChunk = (int64_t) ((1ull << 32) - (validPrefixSize + 8) + 12);

    // Where chunk gets a third argument, that is the length written in its header, whatever the
    // body holds: 100 bytes declared as 101 run one byte past the end. The sample rate and channel
    // cases sit on both sides of each limit, such as 7999 and 8000 Hz.
    return {
        { "16-bit PCM, mono", mono16(), true },
        { "24-bit PCM, mono", file ({ format, samples }), true },
        { "32-bit PCM, stereo, 48 kHz", file ({ fmt (1, 2, 48000, 32), data (320) }), true },
        { "32-bit float", file ({ fmt (3, 1, 44100, 32), data (400) }), true },
        { "8000 Hz", file ({ fmt (1, 1, 8000, 16), data (64) }), true },
        { "384000 Hz", file ({ fmt (1, 2, 384000, 24), data (60) }), true },
        { "fmt after data", file ({ samples, format }), true },
        { "extra LIST chunk", file ({ chunk ("LIST", Bytes (26, 'a')), format, samples }), true },
        { "odd-sized chunk with its pad byte", file ({ format, chunk ("note", Bytes (3, 'x')), samples }), true },
        { "odd-sized data chunk", file ({ format, data (301) }), true },
        { "18-byte fmt chunk", file ({ fmt (1, 1, 44100, 16, 18), samples }), true },
        { "RIFF length field wrong", wrongRiffLength, true },
        { "trailing bytes shorter than a chunk header", shortTail, true },

        { "8-bit PCM", eightBit(), false },
        { "12-bit PCM", file ({ fmt (1, 1, 44100, 12), samples }), false },
        { "3 channels", file ({ fmt (1, 3, 44100, 16), data (96) }), false },
        { "0 channels", file ({ fmt (1, 0, 44100, 16), data (96) }), false },
        { "7999 Hz", file ({ fmt (1, 1, 7999, 16), samples }), false },
        { "384001 Hz", file ({ fmt (1, 1, 384001, 16), samples }), false },
        { "extensible format tag", file ({ fmt (0xfffe, 1, 44100, 24, 40), samples }), false },
        { "A-law format tag", file ({ fmt (6, 1, 44100, 16), samples }), false },
        { "fmt chunk shorter than 16 bytes", file ({ chunk ("fmt ", Bytes (14, 1)), samples }), false },
        { "empty data chunk", file ({ format, data (0) }), false },
        { "data chunk runs past the end", file ({ format, chunk ("data", Bytes (100, 1), 101) }), false },
        { "last chunk runs past the end", file ({ format, samples, chunk ("LIST", Bytes (10, 0), 400) }), false },
        { "missing fmt chunk", file ({ samples }), false },
        { "missing data chunk", file ({ format }), false },
        { "invalid fmt even with a valid one", file ({ format, fmt (1, 1, 44100, 8), samples }), false },
        { "under 44 bytes", truncated, false },
        { "not RIFF", file ({ format, samples }, "RIFX"), false },
        { "not WAVE", file ({ format, samples }, "RIFF", "AVI "), false },
        { "huge chunk size wrapping a 32-bit offset", file ({ format, samples, chunk ("junk", {}, wrapsToFirstChunk) }), false },
        { "chunk size 0xFFFFFFFF", file ({ format, samples, chunk ("junk", {}, 0xffffffffll) }), false },
        { "huge data chunk size", file ({ format, chunk ("data", Bytes (8, 0), 0xfffffff0ll) }), false },
    };
}

/** A resource table assembled in the test. */
struct FakeResources
{
    // One row of the table. With findable false the row is still listed by index, but the lookup
    // by name fails, as if names and data had come apart.
    struct Entry
    {
        std::string variable, file;
        wav::Bytes bytes;
        bool findable = true;
    };
    std::vector<Entry> entries;

    void add (std::string variable, std::string file, wav::Bytes bytes, bool findable = true)
    {
        entries.push_back ({ std::move (variable), std::move (file), std::move (bytes), findable });
    }

    // Gives the address the list should point at. It ignores findable and returns the first row of
    // that name, or null.
    const char* dataOf (const std::string& variable) const
    {
        for (const auto& e : entries)
            if (e.variable == variable)
                return reinterpret_cast<const char*> (e.bytes.data());
        return nullptr;
    }

    // The callbacks keep a pointer to this object and hand out pointers into its strings and byte
    // buffers. The object must therefore stay alive and in place, with its entries unchanged, for
    // as long as the source or a list built from it is in use.
    tonvik::resources::ResourceSource source() const
    {
        return { [this] { return (int) entries.size(); },
                 [this] (int i) { return entries[(size_t) i].variable.c_str(); },
                 [this] (int i) { return entries[(size_t) i].file.c_str(); },
                 [this] (const char* name, int& size) -> const char* {
                     // A miss reports size 0 and null, the same contract the embedded lookup is
                     // tested for.
                     size = 0;
                     for (const auto& e : entries)
                         if (e.findable && e.variable == name)
                         {
                             size = (int) e.bytes.size();
                             return reinterpret_cast<const char*> (e.bytes.data());
                         }
                     return nullptr;
                 } };
    }
};

std::string variableFor (const juce::String& gem)
{
    // Takes the gem name without its extension: "AGATE II" gives "AGATE_II_wav".
    return (gem.replaceCharacter (' ', '_') + "_wav").toStdString();
}

// The rows have equal content but separate buffers, so comparing data pointers can tell which row
// a list item came from.
FakeResources allTwentyFiveGems()
{
    FakeResources resources;
    for (const auto& gem : factoryGemNames())
        resources.add (variableFor (gem), (gem + ".wav").toStdString(), wav::mono16());
    return resources;
}

// Counts by exact file name and without validating the bytes. Comparing this with the catalogue
// size therefore also shows that no embedded gem was rejected.
int countEmbeddedGemFiles()
{
    int count = 0;
    for (int i = 0; i < tonvik::resources::embeddedResourceCount(); ++i)
        for (const auto& gem : factoryGemNames())
            if (gem + ".wav" == tonvik::resources::embeddedResourceFileNames[i])
                ++count;
    return count;
}
} // namespace

TEST (FactoryIRCatalogue, EmbeddedWavValidation)
{
    for (const auto& c : validationCases())
        EXPECT_EQ (isValidEmbeddedWav (c.bytes.data(), c.bytes.size()), c.accepted) << c.name;

    const auto valid = wav::mono16();
    // A null pointer with a plausible size and a good pointer with size 0 must both be refused, so
    // neither argument may be judged alone.
    EXPECT_FALSE (isValidEmbeddedWav (nullptr, valid.size()));
    EXPECT_FALSE (isValidEmbeddedWav (valid.data(), 0));
}

// The validator guards the framework's reader: what it accepts must decode.
TEST (FactoryIRCatalogue, AcceptedWavsDecode)
{
    juce::WavAudioFormat format;
    for (const auto& c : validationCases())
    {
        if (! c.accepted)
            continue;
        SCOPED_TRACE (c.name);
        // The stream reads c.bytes in place (false means no copy), so the case must outlive the
        // reader. The final true makes JUCE delete the stream if opening fails; on success the
        // reader owns it.
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (
            new juce::MemoryInputStream (c.bytes.data(), c.bytes.size(), false), true));
        ASSERT_NE (reader, nullptr);

        // The framework's reader sizes the data by a format it has not seen yet and reads
        // nothing: whoever decodes must treat an empty result as a failed IR.
        if (juce::String (c.name) == "fmt after data")
            EXPECT_EQ (reader->lengthInSamples, 0);
        else
            EXPECT_GT (reader->lengthInSamples, 0);
    }
}

TEST (FactoryIRCatalogue, AllTwentyFiveGemsInOrder)
{
    const auto resources = allTwentyFiveGems();
    const auto list = buildFactoryIRList (resources.source());

    ASSERT_EQ (list.size(), 25u);
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Indices count from 1, so the first gem has index 1 and the last one 25.
        EXPECT_EQ (list[i].index, (int) i + 1);
        EXPECT_EQ (list[i].name, factoryGemNames()[(int) i]);
        // Compares addresses, not content: the list refers to the resource bytes and makes no copy
        // of them.
        EXPECT_EQ (list[i].data, resources.dataOf (variableFor (list[i].name)));
        EXPECT_EQ (list[i].size, wav::mono16().size());
    }
    EXPECT_EQ (list.front().name, "AGATE I");
    EXPECT_EQ (list.back().name, "TOPAZ I");
}

TEST (FactoryIRCatalogue, AnInvalidGemIsLeftOutAndLaterGemsMoveUp)
{
    auto resources = allTwentyFiveGems();
    // AGATE, BERYL and CORAL take three rows each, so position 9 is the tenth gem.
    resources.entries[9].bytes = wav::eightBit(); // DIAMOND I
    const auto list = buildFactoryIRList (resources.source());

    ASSERT_EQ (list.size(), 24u);
    EXPECT_EQ (list[8].name, "CORAL III");
    EXPECT_EQ (list[9].name, "DIAMOND II");
    // The index follows the place in the list, not the gem's fixed number: DIAMOND II is the
    // eleventh gem but gets index 10, leaving no gap.
    EXPECT_EQ (list[9].index, 10);
    EXPECT_EQ (list.back().name, "TOPAZ I");
    EXPECT_EQ (list.back().index, 24);
}

TEST (FactoryIRCatalogue, EachGemTakesOnlyTheFirstExactFileName)
{
    // Each row breaks one matching rule or keeps all of them; the good rows in between show that a
    // rejected one does not stop the search for later gems.
    FakeResources resources;
    resources.add ("TOPAZ_I_wav", "TOPAZ I.wav", wav::mono16());       // table order differs from gem order
    resources.add ("AGATE_I_wav", "AGATE I.wav", wav::mono16());
    resources.add ("AGATE_II_wav", "AGATE II.wav", wav::eightBit());   // invalid
    resources.add ("notes_txt", "notes.txt", wav::Bytes (64, 'n'));
    resources.add ("AGATE_III_wav", "AGATE III.wav", wav::mono16());
    resources.add ("BERYL_I_wav", "beryl i.wav", wav::mono16());       // case differs
    resources.add ("BERYL_II_wav", "BERYL II.wav", wav::eightBit());   // first match invalid:
    resources.add ("BERYL_II_2_wav", "BERYL II.wav", wav::mono16());   // no second try
    resources.add ("BERYL_III_wav", "BERYL III.wav", wav::mono16(), false); // lookup fails
    resources.add ("CORAL_I_wav", "CORAL I.wav ", wav::mono16());      // trailing space
    resources.add ("CORAL_II_wav", "CORAL II.wav", wav::mono16());

    const auto list = buildFactoryIRList (resources.source());

    const std::pair<const char*, const char*> expected[] = {
        { "AGATE I", "AGATE_I_wav" }, { "AGATE III", "AGATE_III_wav" },
        { "CORAL II", "CORAL_II_wav" }, { "TOPAZ I", "TOPAZ_I_wav" }
    };
    ASSERT_EQ (list.size(), std::size (expected));
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (list[i].name, expected[i].first);
        EXPECT_EQ (list[i].index, (int) i + 1);
        EXPECT_EQ (list[i].data, resources.dataOf (expected[i].second));
    }

    // The temporary lives until the end of the full expression, so the pointer held by the source
    // stays valid during the call.
    EXPECT_TRUE (buildFactoryIRList (FakeResources().source()).empty());
}

TEST (FactoryIRCatalogue, ShippedCatalogueMatchesTheEmbeddedIRs)
{
    const auto& catalogue = getFactoryIRs();
    // Repeated calls must return the same object, so references and pointers into the catalogue
    // can be kept.
    EXPECT_EQ (&catalogue, &getFactoryIRs());
    ASSERT_EQ ((int) catalogue.size(), countEmbeddedGemFiles());

    int gem = 0;
    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        const auto& ir = catalogue[i];
        EXPECT_EQ (ir.index, (int) i + 1);
        // The search resumes from the previous gem, so a name that belongs earlier in the order is
        // not found and gem reaches the end.
        while (gem < factoryGemNames().size() && factoryGemNames()[gem] != ir.name)
            ++gem;
        EXPECT_LT (gem, factoryGemNames().size()) << ir.name << " out of gem order";

        int size = 0;
        EXPECT_EQ (ir.data, findEmbeddedResource (variableFor (ir.name).c_str(), size));
        EXPECT_EQ (ir.size, (size_t) size);
    }

    // The checks above hold for a partial set too; what follows needs all the gems.
    if (catalogue.size() < 25)
        GTEST_SKIP() << "only " << catalogue.size() << " factory IRs are embedded";

    // Expected lengths in sample frames. At 44100 Hz, 8820 frames last 0.2 s and 22050 last 0.5 s.
    const std::map<juce::String, int> frames {
        { "AGATE I", 16579 }, { "AGATE II", 10751 }, { "AGATE III", 16579 }, { "BERYL I", 16579 },
        { "BERYL II", 16133 }, { "BERYL III", 9173 }, { "CORAL I", 22050 }, { "CORAL II", 8820 },
        { "CORAL III", 9173 }, { "DIAMOND I", 22050 }, { "DIAMOND II", 9173 }, { "DIAMOND III", 8821 },
        { "GARNET I", 10475 }, { "GARNET II", 22050 }, { "GARNET III", 9173 }, { "JADE I", 16579 },
        { "JADE II", 10751 }, { "JADE III", 16579 }, { "OPAL I", 22048 }, { "OPAL II", 8820 },
        { "QUARTZ I", 8820 }, { "QUARTZ II", 22004 }, { "RUBY I", 8820 }, { "RUBY II", 22050 },
        { "TOPAZ I", 8820 },
    };

    // Fewer than 25 were skipped above, so this catches a catalogue with too many entries.
    ASSERT_EQ (catalogue.size(), 25u);
    EXPECT_EQ (catalogue.front().name, "AGATE I");
    EXPECT_EQ (catalogue.back().name, "TOPAZ I");

    juce::WavAudioFormat format;
    for (const auto& ir : catalogue)
    {
        SCOPED_TRACE (ir.name);
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (
            new juce::MemoryInputStream (ir.data, ir.size, false), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_FALSE (reader->usesFloatingPointData);
        // Looking up with at() throws for a name that is not in the map, where operator[] on a
        // non-const map would quietly add a length of 0.
        EXPECT_EQ (reader->lengthInSamples, frames.at (ir.name));
    }
}
