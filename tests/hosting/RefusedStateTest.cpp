// A state that the plug-in refuses is reported to the host as a failure, through the
// plug-in's own VST3 and LV2 interfaces, and leaves the plug-in's settings as they were;
// a state that it applies is reported as applied.
#include "HostingSupport.h"
#include "Lv2DirectHost.h"
#include "Vst3DirectHost.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

namespace
{
using namespace tonvik::hosting;
using Bytes = juce::MemoryBlock;

// A component state ends with the framework's private data, an 8-byte field holding that data's
// size, and this identifier. The helpers below find the size field by counting back from the end.
constexpr size_t refusedIdentifierSize = 15; // "JUCEPrivateData"
constexpr size_t refusedSizeFieldSize = 8;

// Gets the plug-in's VST3 component through JUCE's extension visitor. The result is null for a
// plug-in that is not a VST3, and no reference is taken, so it must not outlive the plug-in.
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions (visitor);
    return visitor.component;
}

Bytes componentState (Steinberg::Vst::IComponent& component)
{
    Steinberg::MemoryStream stream;
    // A failed getState becomes an empty block, which the tests catch by checking the size of the
    // valid state before they use it.
    if (component.getState (&stream) != Steinberg::kResultOk)
        return {};
    return Bytes (stream.getData(), (size_t) stream.getSize());
}

Steinberg::tresult setComponentState (Steinberg::Vst::IComponent& component, const Bytes& bytes)
{
    Steinberg::MemoryStream stream;
    stream.write (const_cast<void*> (bytes.getData()), (Steinberg::int32) bytes.getSize(), nullptr);
    // Writing leaves the stream at its end; without the step back, setState would find nothing to
    // read.
    stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
    return component.setState (&stream);
}

// The subtraction is unsigned and wraps for a block under 15 + 8 = 23 bytes. The tests first
// assert that the valid state is longer than 31 bytes.
size_t privateSizeOffset (const Bytes& b) { return b.getSize() - refusedIdentifierSize - refusedSizeFieldSize; }

uint64_t storedPrivateSize (const Bytes& b)
{
    uint64_t v;
    // Copied bytewise because the field follows data of arbitrary length and need not be aligned.
    // It is stored little-endian.
    std::memcpy (&v, static_cast<const char*> (b.getData()) + privateSizeOffset (b), sizeof v);
    return juce::ByteOrder::swapIfBigEndian (v);
}

Bytes withStoredPrivateSize (Bytes b, uint64_t v)
{
    v = juce::ByteOrder::swapIfBigEndian (v);
    std::memcpy (static_cast<char*> (b.getData()) + privateSizeOffset (b), &v, sizeof v);
    return b;
}

// Flips bits drawn from the first size bytes of a copy; the seed makes the damage repeatable. Size
// must not be 0. A draw of 19 changes bit 3 of byte 2. The same bit can be drawn twice and is then
// restored, so count is an upper limit.
template <typename Buffer>
Buffer withBitsFlipped (Buffer b, size_t size, unsigned seed, int count)
{
    std::mt19937 random (seed);
    std::uniform_int_distribution<size_t> bit (0, size * 8 - 1);
    for (int i = 0; i < count; ++i)
    {
        const auto at = bit (random);
        b[at / 8] = (char) (b[at / 8] ^ (1 << (at % 8)));
    }
    return b;
}

struct StateCase
{
    juce::String name;
    std::function<Bytes (const Bytes&)> damage;
    // False leaves the outcome open: the state may be refused or applied, but the tests still
    // check that the reported result fits what happened to the settings.
    bool mustRefuse;
};

// Builds the damages to try on the valid state. They are functions, so each test applies them to
// its own copy; the captured values are held by copy because the functions outlive this call.
std::vector<StateCase> vst3Cases (const Bytes& valid)
{
    std::vector<StateCase> cases;
    // A private size that does not fit in front of its field can only be refused; one
    // that fits may still hand the plug-in a block it takes.
    const auto room = privateSizeOffset (valid) - refusedSizeFieldSize;
    for (int bit = 0; bit < 64; ++bit)
    {
        // One bit changes the size by a power of two. For a small stored size, bit 40 is clear, so
        // flipping it asks for over 2^40 bytes and must be refused, while a low bit may give a
        // size that still fits.
        const auto flipped = storedPrivateSize (valid) ^ (uint64_t { 1 } << bit);
        cases.push_back ({ "private size, bit " + juce::String (bit) + " changed",
                           [flipped] (const Bytes& b) { return withStoredPrivateSize (b, flipped); }, flipped > room });
    }
    // Read as signed numbers, this size and the next are the lowest 64-bit value and -1, so they
    // also cover a reader that compares signed sizes.
    cases.push_back ({ "private size 2^63", [] (const Bytes& b) { return withStoredPrivateSize (b, uint64_t { 1 } << 63); }, true });
    cases.push_back ({ "private size 2^64-1", [] (const Bytes& b) { return withStoredPrivateSize (b, ~uint64_t { 0 }); }, true });
    // The last 23 bytes alone: the size field still names private data that is no longer in front
    // of it.
    cases.push_back ({ "only the trailer", [] (const Bytes& b)
                       { return Bytes (static_cast<const char*> (b.getData()) + privateSizeOffset (b),
                                       refusedIdentifierSize + refusedSizeFieldSize); }, true });
    cases.push_back ({ "plug-in part cut short", [] (const Bytes& b)
                       { const auto privateSize = (size_t) storedPrivateSize (b);
                         Bytes cut (b.getData(), 40);
                         // Keeps the trailer consistent, so that just the plug-in's own part is
                         // broken. The copy starts at the 8 bytes in front of the private data and
                         // runs to the end: with a private size of 100 that is 100 + 16 + 15 = 131
                         // bytes behind the 40 kept ones.
                         cut.append (static_cast<const char*> (b.getData()) + privateSizeOffset (b) - privateSize - refusedSizeFieldSize,
                                     privateSize + 2 * refusedSizeFieldSize + refusedIdentifierSize);
                         return cut; }, true });
    for (unsigned seed = 1; seed <= 24; ++seed)
        cases.push_back ({ "10 random bit flips, seed " + juce::String (seed),
                           [seed] (const Bytes& b) { return withBitsFlipped (b, b.getSize(), seed, 10); }, false });
    return cases;
}

/** Settings that differ from the defaults: a full room and a lower output. */
void setSavedSettings (juce::AudioPluginInstance& plugin)
{
    findParameter (plugin, "Room")->setValueNotifyingHost (1.0f);
    findParameter (plugin, "Output")->setValueNotifyingHost (0.4f);
    settle (plugin);
}

/** The component's state with the saved settings; empty when the VST3 does not load. */
Bytes savedComponentState()
{
    auto source = loadVst3();
    if (source == nullptr)
        return {};
    setSavedSettings (*source);
    return componentState (*componentOf (*source));
}
} // namespace

// Puts the plug-in into a known state, hands it one damaged state after another and compares the
// result code with the state read back: a failure must leave it equal to the known state, a
// success must not.
TEST (RefusedState, Vst3SetStateReportsARefusedStateAndKeepsTheSettings)
{
    const auto valid = savedComponentState();
    ASSERT_GT (valid.getSize(), refusedIdentifierSize + 2 * refusedSizeFieldSize);

    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    auto& component = *componentOf (*plugin);
    findParameter (*plugin, "Room")->setValueNotifyingHost (0.5f);
    settle (*plugin);
    // A restored state reads back as it was restored.
    ASSERT_EQ (setComponentState (component, componentState (component)), Steinberg::kResultOk);
    const auto before = componentState (component);
    ASSERT_EQ (setComponentState (component, before), Steinberg::kResultOk);
    // The comparisons in the loop need a state that survives a restore byte for byte; otherwise a
    // refusal would look like a change.
    ASSERT_TRUE (componentState (component) == before);
    // If the two were equal, an applied state could not be told from a refused one.
    ASSERT_FALSE (before == valid);

    int refused = 0, randomRefused = 0;
    for (const auto& c : vst3Cases (valid))
    {
        SCOPED_TRACE (c.name);
        // Each case starts from the same settings, because a case before it may have been applied.
        ASSERT_EQ (setComponentState (component, before), Steinberg::kResultOk);
        const auto result = setComponentState (component, c.damage (valid));
        const auto after = componentState (component);

        if (c.mustRefuse)
            EXPECT_NE (result, Steinberg::kResultOk);
        if (result != Steinberg::kResultOk)
        {
            EXPECT_TRUE (after == before) << "a refused state changes nothing";
            ++refused;
            randomRefused += c.name.startsWith ("10 random") ? 1 : 0;
        }
        else
        {
            EXPECT_FALSE (after == before) << "a state reported as applied was applied";
        }
    }
    // Random damage has no required result in the loop, so this threshold is what keeps the
    // plug-in from accepting nearly all of it: at least 12 of the 24 seeds.
    EXPECT_GE (randomRefused, 12) << "most random damage is refused as a whole";
    std::cout << "VST3: " << refused << " damaged states refused, " << randomRefused << " of 24 random\n";

    // The valid state is applied and reported as such.
    EXPECT_EQ (setComponentState (component, valid), Steinberg::kResultOk);
    EXPECT_FALSE (componentState (component) == before);
    EXPECT_NE (setComponentState (component, {}), Steinberg::kResultOk);
}

TEST (RefusedState, Vst3ControllerRefusesWhatTheComponentRefused)
{
    // A host such as Ardour hands the same bytes to the component's setState and then to
    // the controller's setComponentState, and counts a load as failed only when both refuse.
    const auto valid = savedComponentState();
    ASSERT_GT (valid.getSize(), refusedIdentifierSize + 2 * refusedSizeFieldSize);

    Vst3DirectHost first, second;
    ASSERT_TRUE (first.isValid());
    ASSERT_TRUE (second.isValid());
    const auto before = first.getState();
    ASSERT_FALSE (before == valid);

    int refused = 0;
    for (const auto& c : vst3Cases (valid))
    {
        SCOPED_TRACE (c.name);
        const auto damaged = c.damage (valid);
        const auto component = first.setState (damaged);
        // The component has to come first: the controller's answer depends on what the component
        // just did with the same bytes.
        const auto controller = first.setComponentState (damaged);
        if (component != Steinberg::kResultOk)
        {
            ++refused;
            EXPECT_EQ (controller, Steinberg::kResultFalse);
            // Per instance: one that was never handed these bytes does not refuse them.
            EXPECT_NE (second.setComponentState (damaged), Steinberg::kResultFalse);
        }
        else
        {
            // Only kResultFalse stands for a refusal here. Another code from the controller is
            // accepted, which is why these checks do not ask for kResultOk.
            EXPECT_NE (controller, Steinberg::kResultFalse);
        }
        // Asked right after a possible refusal and without handing these bytes to the component,
        // so a controller that refuses everything after one failure is caught.
        EXPECT_NE (first.setComponentState (valid), Steinberg::kResultFalse) << "other bytes are not refused";
        ASSERT_EQ (first.setState (before), Steinberg::kResultOk);
        EXPECT_NE (first.setComponentState (before), Steinberg::kResultFalse);
    }
    EXPECT_GE (refused, 20);
    std::cout << "VST3 controller: " << refused << " damaged states refused by both\n";

    // An empty state, and the valid one after a refusal.
    EXPECT_NE (first.setState ({}), Steinberg::kResultOk);
    EXPECT_EQ (first.setComponentState ({}), Steinberg::kResultFalse);
    EXPECT_EQ (first.setState (valid), Steinberg::kResultOk);
    EXPECT_NE (first.setComponentState (valid), Steinberg::kResultFalse);
}

// Pins down how the controller matches a refusal: by the full content and length of the bytes, not
// by a common beginning or a flag.
TEST (RefusedState, Vst3ControllerRefusesOnlyTheVeryBytesTheComponentRefused)
{
    const auto valid = savedComponentState();
    ASSERT_GT (valid.getSize(), refusedIdentifierSize + 2 * refusedSizeFieldSize);
    // All bits of the size field are set, a size that cannot fit and so is refused for certain.
    const auto refused = withStoredPrivateSize (valid, ~uint64_t { 0 });

    Vst3DirectHost host;
    ASSERT_TRUE (host.isValid());
    ASSERT_EQ (host.setState (refused), Steinberg::kResultFalse);

    // Streams that start with the refused bytes and go on, or stop short of their end, hold
    // another state: the controller does not answer for them with the component's refusal.
    const auto followedBy = [&refused] (const Bytes& tail)
    {
        auto longer = refused;
        longer.append (tail.getData(), tail.getSize());
        return longer;
    };
    const std::pair<const char*, Bytes> others[] {
        { "one byte more", followedBy (Bytes ("x", 1)) },
        { "a zero byte more", followedBy (Bytes (1, true)) },
        { "a second copy", followedBy (refused) },
        { "one byte less", Bytes (refused.getData(), refused.getSize() - 1) },
    };
    for (const auto& [name, bytes] : others)
    {
        SCOPED_TRACE (name);
        EXPECT_NE (host.setComponentState (bytes), Steinberg::kResultFalse);
    }
    // Asked last, so it also shows that the queries with other bytes did not clear the refusal.
    EXPECT_EQ (host.setComponentState (refused), Steinberg::kResultFalse) << "the refused bytes themselves";
}

namespace
{
/** A component state whose plug-in document is edited; the framework's trailer stays. */
Bytes withDocumentEdit (const Bytes& componentBytes, const std::function<void (juce::XmlElement&)>& edit)
{
    const auto* bytes = static_cast<const char*> (componentBytes.getData());
    // JUCE's binary XML has a 4-byte magic, a 4-byte text length, the text and a closing zero,
    // hence 4 + 4 + 1 = 9: a text of 1000 bytes takes 1009. What follows is the framework's part.
    const auto documentSize = 9 + (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    auto document = juce::AudioProcessor::getXmlFromBinary (bytes, (int) documentSize);
    if (document == nullptr)
        return {};
    edit (*document);
    Bytes result;
    // Writes a new header with the edited text's length. The trailer's size field counts just the
    // private data, so it stays right when the document grows or shrinks.
    juce::AudioProcessor::copyXmlToBinary (*document, result);
    result.append (bytes + documentSize, componentBytes.getSize() - documentSize);
    return result;
}

/** Damage to a slot's base-64 text ("<count>.<characters>"), as a host document keeps it. */
struct SlotTextDamage
{
    const char* name;
    std::function<juce::String (const juce::String&)> apply;
};

// Replaces single characters at fractions of the way through the data behind the dot: 0.5 of 101
// characters is index 50. The count, the length and the alphabet stay valid, so the text still
// decodes, but to other bytes.
juce::String withCharactersChanged (const juce::String& text, std::initializer_list<double> places)
{
    auto changed = text;
    const auto start = text.indexOfChar ('.') + 1;
    const auto length = text.length() - start;
    for (auto place : places)
    {
        const auto at = start + (int) (place * (length - 1));
        const auto c = changed[at];
        changed = changed.replaceSection (at, 1, juce::String::charToString (c == 'A' ? 'B' : 'A'));
    }
    return changed;
}

juce::String withBlobBitsFlipped (const juce::String& text, unsigned seed)
{
    Bytes blob;
    // Text that does not decode gives an empty string, which then serves as the damaged slot.
    // Otherwise the re-encoded text is well formed and just its content is wrong.
    if (! blob.fromBase64Encoding (text))
        return {};
    return withBitsFlipped (blob, blob.getSize(), seed, 3).toBase64Encoding();
}

std::vector<SlotTextDamage> slotTextDamages()
{
    // Two kinds of damage: changed characters keep the text as long as its count says, while the
    // cut ones hold less data than the count in front of the dot promises.
    std::vector<SlotTextDamage> damages {
        { "three characters changed", [] (const juce::String& t) { return withCharactersChanged (t, { 0.2, 0.5, 0.8 }); } },
        { "three characters changed near the start", [] (const juce::String& t) { return withCharactersChanged (t, { 0.0, 0.01, 0.02 }); } },
        { "three characters changed near the end", [] (const juce::String& t) { return withCharactersChanged (t, { 0.97, 0.98, 0.99 }); } },
        { "cut by ten characters", [] (const juce::String& t) { return t.dropLastCharacters (10); } },
        { "cut to half", [] (const juce::String& t) { return t.substring (0, t.length() / 2); } },
        { "count only", [] (const juce::String& t) { return t.upToFirstOccurrenceOf (".", true, false); } },
    };
    for (unsigned seed = 1; seed <= 6; ++seed)
        damages.push_back ({ "three bits flipped", [seed] (const juce::String& t) { return withBlobBitsFlipped (t, seed); } });
    return damages;
}
} // namespace

// Damages one slot of an otherwise valid state, for both choices of the active slot. Damage to the
// active slot must refuse the state as a whole; damage to the other one must not.
TEST (RefusedState, Vst3AnUnreadableActiveSlotRefusesTheWholeState)
{
    const auto valid = savedComponentState();
    ASSERT_GT (valid.getSize(), refusedIdentifierSize + 2 * refusedSizeFieldSize);

    Vst3DirectHost host;
    ASSERT_TRUE (host.isValid());
    const auto before = host.getState();
    ASSERT_FALSE (before == valid);

    for (const auto activeA : { true, false })
    {
        for (const auto& damage : slotTextDamages())
        {
            for (const auto damageActive : { true, false })
            {
                // Equal flags pick slot A. With B active and the active slot to be damaged, false
                // and true differ, which gives STATE_B.
                const auto* tag = activeA == damageActive ? "STATE_A" : "STATE_B";
                SCOPED_TRACE (juce::String (damage.name) + " in " + tag + (damageActive ? ", the active slot" : ", the other slot"));

                const auto state = withDocumentEdit (valid, [&] (juce::XmlElement& root)
                {
                    root.setAttribute ("isStateA", activeA ? "1" : "0");
                    auto* slot = root.getChildByName (tag);
                    const auto text = slot->getAllSubText();
                    // The old text has to go first, as addTextElement adds to the element and
                    // would leave the undamaged text in place.
                    slot->deleteAllTextElements();
                    slot->addTextElement (damage.apply (text));
                });
                ASSERT_FALSE (state.isEmpty());

                ASSERT_EQ (host.setState (before), Steinberg::kResultOk);
                // Read after the restore, so the check for unchanged settings compares two states
                // read from the same host.
                const auto kept = host.getState();
                const auto component = host.setState (state);
                const auto controller = host.setComponentState (state);

                if (damageActive)
                {
                    EXPECT_EQ (component, Steinberg::kResultFalse);
                    EXPECT_EQ (controller, Steinberg::kResultFalse);
                    EXPECT_TRUE (host.getState() == kept) << "the settings stay";
                }
                else
                {
                    EXPECT_EQ (component, Steinberg::kResultOk) << "the other slot takes a copy of the active one";
                    EXPECT_NE (controller, Steinberg::kResultFalse);
                }
            }
        }
    }
}

// The LV2 counterpart of the VST3 test. Here the state is base-64 text around the block, so damage
// can hit the text, the block or the document inside it.
TEST (RefusedState, Lv2RestoreReportsARefusedStateAndKeepsTheSettings)
{
    Lv2DirectHost host;
    ASSERT_TRUE (host.isValid());
    // A restored state reads back as it was restored.
    ASSERT_EQ (host.restoreState (host.savedState()), LV2_STATE_SUCCESS);
    const auto before = host.savedState();
    Bytes beforeBlock;
    ASSERT_TRUE (beforeBlock.fromBase64Encoding (before)) << before;

    // A valid state that differs from the plug-in's: another preset name in slot A.
    auto document = juce::AudioProcessor::getXmlFromBinary (beforeBlock.getData(), (int) beforeBlock.getSize());
    ASSERT_NE (document, nullptr);
    ASSERT_NE (document->getChildByName ("UI"), nullptr);
    document->getChildByName ("UI")->setAttribute ("presetAPath", "User/Saved");
    Bytes savedBlock;
    juce::AudioProcessor::copyXmlToBinary (*document, savedBlock);
    const auto saved = savedBlock.toBase64Encoding();

    ASSERT_EQ (host.restoreState (saved), LV2_STATE_SUCCESS);
    // Shows that the edited state really takes effect and that restoring the old one undoes it.
    // Without both, the comparisons in the loop would prove nothing.
    const auto applied = host.savedState();
    EXPECT_FALSE (applied == before);
    ASSERT_EQ (host.restoreState (before), LV2_STATE_SUCCESS);
    ASSERT_TRUE (host.savedState() == before);

    const auto asText = [] (const Bytes& block) { return block.toBase64Encoding(); };
    struct TextCase
    {
        const char* name;
        juce::String text;
        bool mustRefuse;
    };
    // The starred character is the third behind the dot. Eight bytes are a header without a
    // document. The wrong magic comes from one flip limited to the first 4 bytes, and a single
    // flip cannot undo itself.
    std::vector<TextCase> cases {
        { "empty", {}, true },
        { "no base-64 text", "not a state", true },
        { "count without data", "12.", true },
        { "a character outside the alphabet", saved.replaceSection (saved.indexOfChar ('.') + 3, 1, "*"), true },
        { "block cut in half", asText (Bytes (savedBlock.getData(), savedBlock.getSize() / 2)), true },
        { "block of 8 bytes", asText (Bytes (savedBlock.getData(), 8)), true },
        { "block with a wrong magic", asText (withBitsFlipped (savedBlock, 4, 7, 1)), true },
        { "another document", asText ([] { Bytes b; juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("other"), b); return b; }()), true },
    };
    for (unsigned seed = 1; seed <= 12; ++seed)
        cases.push_back ({ "10 random bit flips in the block", asText (withBitsFlipped (savedBlock, savedBlock.getSize(), seed, 10)), false });

    int randomRefused = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = host.restoreState (c.text);
        const auto after = host.savedState();

        if (c.mustRefuse)
            EXPECT_NE (result, LV2_STATE_SUCCESS);
        if (result != LV2_STATE_SUCCESS)
        {
            EXPECT_TRUE (after == before) << "a refused state changes nothing";
            // Counts the refusals that were not required, which are the random cases, since all
            // the fixed ones must be refused.
            randomRefused += c.mustRefuse ? 0 : 1;
        }
        else
        {
            EXPECT_FALSE (after == before) << "a state reported as applied was applied";
        }
        // Undoes a case that was applied, so the next one is again compared with the same
        // settings.
        ASSERT_EQ (host.restoreState (before), LV2_STATE_SUCCESS);
    }
    EXPECT_GE (randomRefused, 6) << "most random damage is refused as a whole";
    std::cout << "LV2: " << randomRefused << " of 12 random damages refused\n";
}
