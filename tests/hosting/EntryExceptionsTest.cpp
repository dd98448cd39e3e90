// No exception leaves the plug-in through a call its host makes. Each entry point is made to
// throw inside (the plug-in's test seam, read from the environment when an instance is made);
// the VST3 and the LV2 answer with a failure, a silent block or no editor, and the host goes on.
#include "HostingSupport.h"
#include "Lv2DirectHost.h"
#include "Vst3DirectHost.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>

#include <cstdlib>

namespace
{
using namespace tonvik::hosting;

// Arms the throwing seam for a scope. It must be made before the instance it is meant for, since
// the variables are read when an instance is made. The destructor unsets both variables instead of
// putting old values back, so two of these must not be nested.
class ScopedThrowIn
{
public:
    ScopedThrowIn (const char* entries, const char* kind)
    {
        setenv ("TONVIK_THROW_IN", entries, 1);
        setenv ("TONVIK_THROW_KIND", kind, 1);
    }

    ~ScopedThrowIn()
    {
        unsetenv ("TONVIK_THROW_IN");
        unsetenv ("TONVIK_THROW_KIND");
    }
};

constexpr const char* kinds[] { "bad_alloc", "runtime_error" };

/** The largest address space this process has held, in bytes. */
juce::int64 peakVirtualBytes()
{
    // The kernel gives VmPeak in kB, so "2048 kB" becomes 2,097,152 bytes. The number parser stops
    // at the unit. The value never falls while the process runs, so memory that was taken and
    // freed again still shows.
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const auto line = status.fromFirstOccurrenceOf ("VmPeak:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    return line.trim().getLargeIntValue() * 1024;
}

// An empty vector counts as silent, and so does -0.0f. A NaN differs from zero and therefore
// counts as sound.
bool allZero (const std::vector<float>& samples)
{
    for (auto s : samples)
        if (s != 0.0f)
            return false;
    return true;
}
} // namespace

TEST (EntryExceptions, Lv2StateWithACountNoBlockCanHaveIsRefusedBeforeDecoding)
{
    Lv2DirectHost host;
    ASSERT_TRUE (host.isValid());
    const auto saved = host.savedState();
    // A saved state is a byte count, a dot and the encoded characters. Keeping the real characters
    // makes the count the only thing wrong with each state tried below.
    const auto characters = saved.fromFirstOccurrenceOf (".", false, false);
    ASSERT_TRUE (characters.isNotEmpty());

    // Nothing is allocated for the count: the framework's decoder would ask for that many bytes.
    const auto peakBefore = peakVirtualBytes();
    // The counts include negative ones, the largest signed and unsigned 32-bit values, the first
    // value past the signed limit, the largest unsigned 64-bit value and one too long for 64 bits.
    // A parser that wraps or clamps would turn some of them into a different number.
    for (const auto* count : { "3000000000", "-1", "999999999999999999999", "2147483647", "2147483648", "4294967295",
                               "-2147483648", "18446744073709551615", "1999999999", "75497473" })
    {
        SCOPED_TRACE (count);
        EXPECT_EQ (host.restoreState (juce::String (count) + "." + characters), LV2_STATE_ERR_UNKNOWN);
        // A refused state must leave the instance as it was, not half restored.
        EXPECT_EQ (host.savedState(), saved);
    }
    // One check after the loop covers every count, because the peak keeps the largest size
    // reached. The bound is 512 MiB, which a single allocation for 3000000000 would pass.
    EXPECT_LT (peakVirtualBytes() - peakBefore, juce::int64 { 1 } << 29);
    EXPECT_EQ (host.restoreState (saved), LV2_STATE_SUCCESS);
}

TEST (EntryExceptions, AConstructorThatThrowsIsAFailedInstance)
{
    for (const auto* kind : kinds)
    {
        SCOPED_TRACE (kind);
        const ScopedThrowIn seam ("construct", kind);
        EXPECT_FALSE (Lv2DirectHost().isValid());
        EXPECT_FALSE (Vst3DirectHost().isValid());
        EXPECT_EQ (loadVst3(), nullptr);
        EXPECT_EQ (loadLv2(), nullptr);
    }
    // The seam ended with the loop body, so these instances are made normally. They show that the
    // failed constructions left nothing behind that stops later ones.
    EXPECT_TRUE (Lv2DirectHost().isValid());
    EXPECT_TRUE (Vst3DirectHost().isValid());
}

TEST (EntryExceptions, AStateThatThrowsIsRefused)
{
    juce::String lv2State;
    juce::MemoryBlock vst3State;
    {
        // Both states are taken before a seam is set. They are valid, so a refusal further down
        // comes from the throw and not from bad data.
        Lv2DirectHost lv2;
        Vst3DirectHost vst3;
        lv2State = lv2.savedState();
        vst3State = vst3.getState();
    }
    ASSERT_TRUE (lv2State.isNotEmpty());
    ASSERT_FALSE (vst3State.isEmpty());

    for (const auto* kind : kinds)
    {
        SCOPED_TRACE (kind);
        {
            // The seam is declared before the hosts and so outlives them. It gets a block of its
            // own so that its variables are unset before the next seam sets them.
            const ScopedThrowIn seam ("saveState", kind);
            Lv2DirectHost lv2;
            Vst3DirectHost vst3;
            ASSERT_TRUE (lv2.isValid() && vst3.isValid());
            EXPECT_TRUE (lv2.savedState().isEmpty()) << "no state is stored";
            EXPECT_TRUE (vst3.getState().isEmpty()) << "getState fails";
        }
        {
            const ScopedThrowIn seam ("restoreState", kind);
            Lv2DirectHost lv2;
            Vst3DirectHost vst3;
            ASSERT_TRUE (lv2.isValid() && vst3.isValid());
            EXPECT_EQ (lv2.restoreState (lv2State), LV2_STATE_ERR_UNKNOWN);
            EXPECT_EQ (vst3.setState (vst3State), Steinberg::kResultFalse);
            EXPECT_EQ (vst3.setComponentState (vst3State), Steinberg::kResultFalse);
        }
    }
}

TEST (EntryExceptions, ABlockThatThrowsOrFollowsAPreparationThatThrewIsSilent)
{
    for (const auto* kind : kinds)
    {
        SCOPED_TRACE (kind);
        for (auto* load : { &loadVst3, &loadLv2 })
        {
            {
                const ScopedThrowIn seam ("process", kind);
                auto plugin = load();
                ASSERT_NE (plugin, nullptr);
                // render() feeds noise in and reads the same buffer back, so a block that was
                // merely left untouched would not be silent.
                EXPECT_TRUE (allZero (render (*plugin)));
            }
            {
                // Two entries are armed at once, separated by a comma. render() calls
                // releaseResources at its end, so the throw in release is met as well as the one
                // in prepare.
                const ScopedThrowIn seam ("prepare,release", kind);
                auto plugin = load();
                ASSERT_NE (plugin, nullptr);
                EXPECT_TRUE (allZero (render (*plugin))) << "nothing half prepared is used";
            }
        }
    }
}

// The wrapper's own guard around an LV2 block: a host's parameter change reaches the
// processor's listener inside the wrapper's run, before and outside processBlock.
TEST (EntryExceptions, AnLv2BlockThatThrowsOutsideTheProcessorIsSilentAndSendsNothing)
{
    const juce::String outputGain = "https://zelmora.example/plugins/tonvik:outputGain";
    for (const auto* kind : kinds)
    {
        SCOPED_TRACE (kind);
        const ScopedThrowIn seam ("parameterChange", kind);
        Lv2DirectHost lv2;
        ASSERT_TRUE (lv2.isValid());
        lv2.play (4);
        // Without sound here, the silence checked after the change would prove nothing.
        ASSERT_FALSE (allZero (lv2.output (0))) << "a block before the change is heard";

        lv2.runBlock ({ Lv2DirectHost::HostMessage::set (outputGain, LV2_ATOM__Float, -3.0) });
        EXPECT_TRUE (allZero (lv2.output (0)) && allZero (lv2.output (1)));
        EXPECT_TRUE (lv2.sentAnEmptySequence());
    }
}

TEST (EntryExceptions, AnEditorThatThrowsIsNotShown)
{
    // A real window to embed in, so that a refused editor cannot be put down to a missing parent.
    const auto hostWindow = makeHostWindow (800, 600);
    for (const auto* kind : kinds)
    {
        SCOPED_TRACE (kind);
        const ScopedThrowIn seam ("createEditor", kind);
        Lv2DirectHost lv2;
        ASSERT_TRUE (lv2.isValid());
        EXPECT_FALSE (lv2.openEditor (hostWindow->getWindowHandle()));

        auto vst3 = loadVst3();
        ASSERT_NE (vst3, nullptr);
        // Declared after the plug-in, so an editor made against expectation is deleted before its
        // processor.
        std::unique_ptr<juce::AudioProcessorEditor> editor (vst3->createEditorIfNeeded());
        EXPECT_EQ (editor, nullptr);
    }
}
