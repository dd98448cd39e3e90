/*
 * Checks an on/off value that is kept both in a two-byte file and in the atomics of open
 * instances. Setting it writes "0\n" or "1\n", stores 2 for off or 3 for on in the caller's
 * atomic, then updates and calls the other subscribers of the same wrapper type and name. Reading
 * goes the other way, from file to atomic, and leaves the atomic alone when the content is not
 * accepted. The fixture empties the folder before each test, so none sees a file left by another.
 */
#include "ui/ShortcutPreference.h"

#include "support/HostileFiles.h"

#include <gtest/gtest.h>

namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }
juce::File zelmoraFolder() { return home().getChildFile (".config/Zelmora"); }

void writeBytes (const juce::File& f, const char* bytes, size_t n)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithData (bytes, n);
}

// Stands in for one open editor. The callback captures this, so an instance must stay at its
// address while subscribed; the atomic member already rules out copying and moving.
struct Instance
{
    // Starts at 1, which is neither off (2) nor on (3), so a test can tell an untouched value from
    // an updated one. Declared before the subscription, it is also destroyed after it.
    std::atomic<int> value { 1 };
    zlmUiShortcuts::Subscription subscription;
    int changes = 0;
    void open (Wrapper kind) { zlmUiShortcuts::subscribe (subscription, value, kind, [this] { ++changes; }); }
};

struct ShortcutPreference : ::testing::Test
{
    void SetUp() override
    {
        // Must come before the recursive delete: a failed assertion returns from SetUp, so a run
        // with the real home folder stops here and loses no settings.
        ASSERT_TRUE (home().getFullPathName().startsWith (juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName())
                     || home().getFullPathName().startsWith ("/tmp"));
        zelmoraFolder().deleteRecursively();
    }
};

TEST_F (ShortcutPreference, FileLivesUnderConfigZelmoraOfTheTemporaryHome)
{
    const auto f = zlmUiShortcuts::getPreferenceFile ("tonvik");
    EXPECT_EQ (f, zelmoraFolder().getChildFile ("Rescale-tonvik-Shortcuts.pref"));
    EXPECT_FALSE (f.exists()); // asking creates nothing

    std::atomic<int> value { 1 };
    zlmUiShortcuts::setEnabled (value, Wrapper::wrapperType_VST3, false);
    EXPECT_EQ (value.load(), 2);
    EXPECT_EQ (f.loadFileAsString(), "0\n");
    // Two bytes on disk rule out a CR LF ending, which would make three.
    EXPECT_EQ (f.getSize(), 2);
    EXPECT_FALSE (home().getChildFile ("Zelmora").exists());
    EXPECT_EQ (zelmoraFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // no temporary left

    zlmUiShortcuts::setEnabled (value, Wrapper::wrapperType_VST3, true);
    EXPECT_EQ (value.load(), 3);
    EXPECT_EQ (f.loadFileAsString(), "1\n");
}

TEST_F (ShortcutPreference, ReadingAcceptsOnlyTheTwoExactContents)
{
    struct Case { const char* what; std::string bytes; bool present; int expected; };
    const Case cases[] = {
        { "on", "1\n", true, 3 },
        { "off", "0\n", true, 2 },
        { "CR LF", "1\r\n", true, 7 },
        { "no line feed", "1", true, 7 },
        { "empty", "", true, 7 },
        { "other text", "x\n", true, 7 },
        { "trailing byte", "0\n\n", true, 7 },
        { "missing", "", false, 7 },
    };
    const auto f = zlmUiShortcuts::getPreferenceFile ("tonvik");
    for (const auto& c : cases)
    {
        // Each case starts without a file, so "missing" is not answered by the file that the case
        // before it wrote.
        f.deleteFile();
        if (c.present)
            writeBytes (f, c.bytes.data(), c.bytes.size());
        // 7 is neither of the values that reading stores, so finding it afterwards proves that the
        // atomic was not written.
        std::atomic<int> value { 7 };
        zlmUiShortcuts::readPreference (value);
        EXPECT_EQ (value.load(), c.expected) << c.what;
    }
}

TEST_F (ShortcutPreference, ReadingNeverWaitsOnAFifoAndIgnoresWhatIsNoRegularFile)
{
    const auto f = zlmUiShortcuts::getPreferenceFile ("tonvik");
    struct Case { const char* what; std::function<bool()> make; };
    // The lambdas run later, inside the loop, because all four use the same path and only one kind
    // of file can stand there at a time.
    const Case cases[] = {
        { "FIFO", [&] { return tonvik::test::makeFifoAt (f); } },
        { "link to a device", [&] { f.deleteFile(); return juce::File ("/dev/zero").createSymbolicLink (f, true); } },
        { "folder", [&] { f.deleteFile(); return f.createDirectory().wasOk(); } },
        { "100 MB file", [&] { return tonvik::test::makeSparseFileAt (f, 100LL << 20); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.make());
        std::atomic<int> value { 7 };
        {
            // Lives in its own block around the read alone, so it is gone before the path is
            // deleted below.
            const tonvik::test::FifoWatchdog watchdog (f);
            zlmUiShortcuts::readPreference (value);
            EXPECT_FALSE (watchdog.fired()) << "the read waited on the file";
        }
        EXPECT_EQ (value.load(), 7);
        // Recursive because one case leaves a folder; a link is removed itself, without following
        // it to the device.
        f.deleteRecursively();
    }
}

TEST_F (ShortcutPreference, AChangeReachesOtherOpenInstancesOfTheSameWrapper)
{
    Instance a, b, c, au, other;
    a.open (Wrapper::wrapperType_VST3);
    b.open (Wrapper::wrapperType_VST3);
    c.open (Wrapper::wrapperType_VST3);
    c.open (Wrapper::wrapperType_VST3); // not added twice
    au.open (Wrapper::wrapperType_AudioUnit);
    // Same wrapper type as a, b and c but another name, so the count staying at 0 shows that the
    // name separates subscribers as well.
    zlmUiShortcuts::subscribe (other.subscription, other.value, Wrapper::wrapperType_VST3, [&] { ++other.changes; }, "other");

    zlmUiShortcuts::setEnabled (a.value, Wrapper::wrapperType_VST3, false);
    EXPECT_EQ (a.value.load(), 2);
    EXPECT_EQ (a.changes, 0); // the instance that changed it is not told
    EXPECT_EQ (b.value.load(), 2);
    EXPECT_EQ (b.changes, 1);
    EXPECT_EQ (c.value.load(), 2);
    EXPECT_EQ (c.changes, 1);
    EXPECT_EQ (au.value.load(), 1);
    EXPECT_EQ (au.changes, 0);
    EXPECT_EQ (other.changes, 0);
    EXPECT_EQ (zlmUiShortcuts::getPreferenceFile ("tonvik").loadFileAsString(), "0\n");
}

TEST_F (ShortcutPreference, AnEditorClosedDuringTheLoopIsNotCalled)
{
    // The editors to be closed are held by pointer so that a callback can destroy one while
    // setEnabled is still going through the subscribers. The changed instance a stays open
    // throughout.
    Instance a;
    auto b = std::make_unique<Instance>();
    auto c = std::make_unique<Instance>();
    a.open (Wrapper::wrapperType_VST3);
    b->open (Wrapper::wrapperType_VST3);
    c->open (Wrapper::wrapperType_VST3);
    int calls = 0;
    // Whichever of b and c is called first closes the other.
    b->subscription.onChange = [&] { ++calls; c.reset(); };
    c->subscription.onChange = [&] { ++calls; b.reset(); };

    zlmUiShortcuts::setEnabled (a.value, Wrapper::wrapperType_VST3, false);
    // A second call would mean that the loop went on to the editor just destroyed.
    EXPECT_EQ (calls, 1);
    // Exactly one of the two is gone; the test does not depend on which was called first.
    EXPECT_TRUE ((b == nullptr) != (c == nullptr));
}

TEST_F (ShortcutPreference, StandaloneNeitherSubscribesNorNotifies)
{
    Instance standalone, vst3;
    standalone.open (Wrapper::wrapperType_Standalone);
    EXPECT_EQ (standalone.subscription.target, nullptr);
    vst3.open (Wrapper::wrapperType_VST3);

    zlmUiShortcuts::setEnabled (standalone.value, Wrapper::wrapperType_Standalone, false);
    EXPECT_EQ (standalone.value.load(), 2);
    EXPECT_EQ (vst3.changes, 0);
    // The choice is still stored for the next start, though no open instance hears of it.
    EXPECT_EQ (zlmUiShortcuts::getPreferenceFile ("tonvik").loadFileAsString(), "0\n");
}

TEST_F (ShortcutPreference, AFolderThatCannotBeMadeStillUpdatesTheInstances)
{
    // A regular file where the folder must be: creation fails even for root.
    zelmoraFolder().getParentDirectory().createDirectory();
    zelmoraFolder().replaceWithText ("not a folder");
    Instance a, b;
    a.open (Wrapper::wrapperType_VST3);
    b.open (Wrapper::wrapperType_VST3);
    // The preference cannot be written here, yet the new value must reach a and b for as long as
    // they are open.
    zlmUiShortcuts::setEnabled (a.value, Wrapper::wrapperType_VST3, false);
    EXPECT_EQ (a.value.load(), 2);
    EXPECT_EQ (b.value.load(), 2);
    EXPECT_EQ (b.changes, 1);
    EXPECT_TRUE (zelmoraFolder().existsAsFile());
    zelmoraFolder().deleteFile();
}
} // namespace
