// The largest states a user can make (both slots holding two cabs of 512 user IRs of long paths,
// their baseline other libraries as large) go through the plug-in's VST3 and LV2: what one
// instance saves, a fresh one restores and saves again the same.
#include "Lv2DirectHost.h"
#include "common/TaggedText.h"
#include "Vst3DirectHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
using namespace tonvik::hosting;
using tonvik::largestates::taggedText;

/** Both cabs' libraries as a slot holds them: 512 IRs each, every path about 2000 characters
    of `unit` in a folder of its own under `folder`. */
juce::String librariesXml (const char* tag, const juce::String& folder, const juce::String& unit)
{
    const auto name = juce::String::repeatedString (unit, 2000 / unit.length()).replace ("&", "&amp;")
                          .replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
    juce::String xml;
    xml.preallocateBytes (1024 * ((size_t) name.getNumBytesAsUTF8() + 32));
    xml << "<" << tag << ">";
    for (int cab = 1; cab <= 2; ++cab)
    {
        xml << "<CAB slot=\"" << cab << "\" selected=\"1\">";
        for (int i = 0; i < 512; ++i)
            xml << "<IR path=\"" << folder << (cab * 1000 + i) << "/" << name << ".wav\"/>";
        xml << "</CAB>";
    }
    return xml << "</" << tag << ">";
}

/** A state of both slots holding those libraries, their baseline the same moved elsewhere. */
juce::MemoryBlock largestState (const juce::String& unit)
{
    const auto slot = taggedText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <tonvikParams>"
                                  + librariesXml ("USER_CABS", "/", unit)
                                  + librariesXml ("USER_CABS_BASELINE", "/old", unit) + "</tonvikParams>");
    const auto base64 = slot.toBase64Encoding();
    return taggedText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <tonvikState isStateA=\"1\"><STATE_A>" + base64
                       + "</STATE_A><STATE_B>" + base64 + "</STATE_B></tonvikState>");
}

/** The text of slot A in a state the plug-in saved (the VST3 appends data of its own). */
juce::String slotAText (const juce::MemoryBlock& state)
{
    const auto root = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    juce::MemoryBlock slot;
    if (root == nullptr || root->getChildByName ("STATE_A") == nullptr
        || ! slot.fromBase64Encoding (root->getChildByName ("STATE_A")->getAllSubText()))
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (slot.getData()) + 8, (int) slot.getSize() - 9);
}

/** The state `save` gives once the instance has settled: its message thread sets a cab whose
    user IR file is gone back to a factory IR some time after the restore, so the state is taken
    when two seconds of saves have not changed it. */
template <typename State, typename Save>
State settledState (Save save)
{
    auto last = save();
    auto stableSince = juce::Time::getMillisecondCounterHiRes();
    for (const auto giveUp = stableSince + 120000.0; juce::Time::getMillisecondCounterHiRes() < giveUp;)
    {
        juce::Thread::sleep (100);
        auto now = save();
        if (! (now == last))
        {
            last = std::move (now);
            stableSince = juce::Time::getMillisecondCounterHiRes();
        }
        else if (juce::Time::getMillisecondCounterHiRes() - stableSince >= 2000.0)
            break;
    }
    return last;
}

struct Alphabet
{
    const char* name;
    juce::String unit;
};

const Alphabet alphabets[] = {
    { "Cyrillic", juce::CharPointer_UTF8 ("\xd0\x96\xd0\xb8\xd0\xb2\xd0\xbe\xd0\xb9 \xd0\xb7\xd0\xb2\xd1\x83\xd0\xba") },
    { "& \" < >", "&\"<>" },
};
} // namespace

TEST (LargestState, Vst3SavesWhatAFreshInstanceRestoresTheSame)
{
    for (const auto& alphabet : alphabets)
    {
        SCOPED_TRACE (alphabet.name);
        Vst3DirectHost first;
        ASSERT_TRUE (first.isValid());
        ASSERT_EQ (first.setState (largestState (alphabet.unit)), Steinberg::kResultOk);
        const auto saved = settledState<juce::MemoryBlock> ([&] { return first.getState(); });
        const auto slot = slotAText (saved);
        EXPECT_TRUE (slot.contains ("<USER_CABS_BASELINE>")) << slot.substring (0, 400);
        EXPECT_TRUE (slot.contains ("path=\"/old1511/" + alphabet.unit.replace ("&", "&amp;").substring (0, 5)));

        Vst3DirectHost second;
        ASSERT_TRUE (second.isValid());
        ASSERT_EQ (second.setState (saved), Steinberg::kResultOk) << saved.getSize() << " bytes";
        EXPECT_TRUE (settledState<juce::MemoryBlock> ([&] { return second.getState(); }) == saved);
    }
}

TEST (LargestState, Lv2SavesWhatAFreshInstanceRestoresTheSame)
{
    for (const auto& alphabet : alphabets)
    {
        SCOPED_TRACE (alphabet.name);
        Lv2DirectHost first;
        ASSERT_TRUE (first.isValid());
        ASSERT_EQ (first.restoreState (largestState (alphabet.unit).toBase64Encoding()), LV2_STATE_SUCCESS);
        const auto saved = settledState<juce::String> ([&] { return first.savedState(); });
        juce::MemoryBlock block;
        ASSERT_TRUE (block.fromBase64Encoding (saved));
        EXPECT_TRUE (slotAText (block).contains ("<USER_CABS_BASELINE>"));

        Lv2DirectHost second;
        ASSERT_TRUE (second.isValid());
        ASSERT_EQ (second.restoreState (saved), LV2_STATE_SUCCESS) << saved.length() << " characters";
        EXPECT_TRUE (settledState<juce::String> ([&] { return second.savedState(); }) == saved);
    }
}
