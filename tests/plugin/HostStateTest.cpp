/*
 * Checks how the plug-in's whole state is written for a host and read back. A donor processor is
 * put into a known, unusual state and saved once; the tests edit copies of that document, hand
 * them to a second processor and compare what it then holds. The document is a tagged XML block
 * whose STATE_A and STATE_B elements carry a further tagged block each as base-64 text, so damage
 * can sit in the outer block, in the text or in the inner tree. An unusable block or active slot
 * has to leave the processor as it was, while an unusable inactive slot is replaced by a copy of
 * the active one. The last part checks the text and XML guards on their own and then through a
 * restore.
 */
#include "SlotFixture.h"
#include "state/ParameterTreeChecks.h"
#include "state/TaggedXmlBlock.h"
#include "state/Utf8Check.h"
#include "state/XmlParserGuard.h"

#include <functional>

namespace
{
using tonvik::test::ObservableState;
using tonvik::test::SlotFixture;
using tonvik::test::taggedBlock;
using tonvik::test::treeOfBlob;

// Undoes the block format with the framework's own reader, independently of the plug-in's checks.
// The result is null when the block is not one the framework can read.
std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Builds what a slot element holds: the XML as a tagged block, then that block in JUCE's base-64
// form, a decimal byte count, a dot and the characters.
juce::String slotText (const juce::String& xmlText)
{
    return taggedBlock (xmlText).toBase64Encoding();
}

// Looks at direct children only, takes the first match and compares letter case. Most callers use
// the result unchecked, so they must ask for a tag the document has.
juce::XmlElement* childOf (juce::XmlElement& parent, const char* tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName() == tag)
            return child;
    return nullptr;
}

// Text is itself a child element in JUCE, so the old text has to be deleted first or getAllSubText
// would return both.
void setText (juce::XmlElement& element, const juce::String& text)
{
    element.deleteAllChildElements();
    element.addTextElement (text);
}

// The entries go in as they are, without escaping, so that a case can also place malformed or
// foreign markup inside the root.
juce::String paramsXml (const juce::String& entries, const juce::String& root = "tonvikParams")
{
    return "<?xml version=\"1.0\"?><" + root + ">" + entries + "</" + root + ">";
}

juce::String entry (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

// One value for each of the 30 tracked parameters, the full length of a baseline.
std::vector<float> thirty (float value) { return std::vector<float> (30, value); }

// The prefix is put straight in front, so one that adds a value has to bring its own comma, as
// "0.9," does.
juce::String joined (const std::vector<float>& values, const juce::String& prefix = {})
{
    juce::StringArray parts;
    for (auto v : values)
        parts.add (juce::String (v));
    return prefix + parts.joinIntoString (",");
}

/** A processor under test plus a donor whose saved state differs from it in every respect. */
class HostState : public SlotFixture
{
protected:
    // Slot B is filled from the live values before any edit, so A's edits do not reach it. A gets
    // a baseline with push at 30 and is then moved to 35, which leaves it dirty; B gets its own
    // edits and a flat baseline of 0.25. The donor ends on slot A, with the bypass on and the
    // shortcuts off, and is saved only then.
    HostState()
    {
        {
            // saveLiveStateToSlot runs here with stateLock held; the inner scope releases the lock
            // before the parameter edits begin.
            const juce::ScopedLock sl (donor.stateLock);
            donor.saveLiveStateToSlot (donor.slotBlobs[1]);
        }
        setPlain (donor, "push", 30.0f);
        setPlain (donor, "cab1Index", 5.0f);
        setPlain (donor, "eq60", 2.5f);
        donor.captureBaseline (0);
        std::vector<float> baseline;
        // The captured baseline is read out and handed back, because setSlotInfo sets name, flags
        // and baseline together.
        donor.getSlotBaseline (0, baseline);
        donor.setSlotInfo (0, "User/Alpha", false, true, baseline);
        setPlain (donor, "push", 35.0f); // A: unsaved edit

        donor.selectSlotB();
        setPlain (donor, "push", 70.0f);
        setPlain (donor, "size", 12.0f);
        setPlain (donor, "clipMode", 2.0f);
        donor.setSlotInfo (1, "User/Beta", false, true, thirty (0.25f));

        donor.selectSlotA();
        setPlain (donor, "bypassOn", 1.0f);
        donor.uiShortcutsEnabled.store (0);
        donor.getStateInformation (donorBlock);
        donorDocument = documentOf (donorBlock);
    }

    static void setPlain (TonvikAudioProcessor& p, const juce::String& id, float value)
    {
        tonvik::test::setPlainValue (p, id, value);
    }

    /** The donor's document with an edit applied, as a block. */
    juce::MemoryBlock edited (const std::function<void (juce::XmlElement&)>& edit) const
    {
        // The edit works on a copy, so one case cannot leak into the next through donorDocument.
        juce::XmlElement copy (*donorDocument);
        edit (copy);
        return taggedBlock (copy);
    }

    // Goes in the way a host does, which gives no result. Tests that need to know whether a state
    // was accepted call restoreStateInformation instead.
    void restore (const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    std::vector<float> baselineOf (int slot)
    {
        std::vector<float> values;
        processor.getSlotBaseline (slot, values);
        return values;
    }

    TonvikAudioProcessor donor;
    juce::MemoryBlock donorBlock;
    std::unique_ptr<juce::XmlElement> donorDocument;
};

// The block is made by a function, so a case's data, up to 75 MB of it, is built only when its
// turn comes and freed after it.
struct BlockCase
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
};
} // namespace

TEST_F (HostState, SavedDocumentLayout)
{
    ASSERT_NE (donorDocument, nullptr);
    EXPECT_EQ (donorDocument->getTagName(), "tonvikState");
    EXPECT_EQ (donorDocument->getStringAttribute ("isStateA"), "1");
    EXPECT_EQ (donorDocument->getStringAttribute ("uiShortcutsEnabled"), "0");
    EXPECT_EQ (donorDocument->getStringAttribute ("globalBypassOn"), "1");
    EXPECT_EQ (donorDocument->getStringAttribute ("pluginVersion"), "1.0.0");

    // Collected in document order, so the comparison below fixes the sequence of the children as
    // well as their names.
    juce::StringArray tags;
    for (auto* child : donorDocument->getChildIterator())
        tags.add (child->getTagName());
    EXPECT_EQ (tags, juce::StringArray ({ "STATE_A", "STATE_B", "UI" }));

    auto* ui = childOf (*donorDocument, "UI");
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getStringAttribute ("presetAPath"), "User/Alpha");
    EXPECT_EQ (ui->getStringAttribute ("presetA"), "User/Alpha");
    EXPECT_EQ (ui->getStringAttribute ("presetBPath"), "User/Beta");
    // A is dirty because push was moved from its baseline of 30 to 35 after the capture.
    EXPECT_EQ (ui->getStringAttribute ("dirtyA"), "1");
    EXPECT_EQ (ui->getStringAttribute ("hasBaselineB"), "1");
    EXPECT_EQ (ui->getStringAttribute ("baselineB01"), donor.formatBaseline (1));

    // Compares bytes, not trees: the element has to hold exactly the blob that saving left in slot
    // A.
    juce::MemoryBlock slotA;
    ASSERT_TRUE (slotA.fromBase64Encoding (childOf (*donorDocument, "STATE_A")->getAllSubText()));
    EXPECT_EQ (slotA, donor.slotBlobs[0]) << "the live state was saved into the active slot";
}

TEST_F (HostState, RoundTripRestoresBothSlotsAndEveryFlag)
{
    // Saves again with B active, so that the restore has to switch slots as well; a fresh
    // processor starts on A.
    donor.selectSlotB();
    donor.getStateInformation (donorBlock);
    const auto saved = ObservableState::of (donor);

    restore (donorBlock);
    auto restored = ObservableState::of (processor);

    EXPECT_FALSE (processor.isStateA.load());
    EXPECT_EQ (restored.parameters, saved.parameters);
    EXPECT_EQ (restored.presetPaths, saved.presetPaths);
    EXPECT_EQ (restored.dirty, saved.dirty);
    EXPECT_EQ (restored.baselines, saved.baselines);
    EXPECT_EQ (restored.cabUserBaselines, saved.cabUserBaselines);
    EXPECT_EQ (restored.masks[1], saved.masks[1]);
    EXPECT_EQ (restored.shortcuts, 0);
    EXPECT_TRUE (restored.hasBaseline[0] && restored.hasBaseline[1]);
    EXPECT_TRUE (processor.slotsInitialised);
    // Zero means that no ignore window is left open, so edits made after the restore are tracked
    // at once.
    EXPECT_EQ (processor.dirtyIgnoreUntil.load(), 0u);
    EXPECT_TRUE (processor.nonParameterStateChanged.load());
    EXPECT_TRUE (processor.rtAsync.pending.load());
    // Slot blobs are compared as trees, which leaves room for a different spelling of the same
    // content.
    for (size_t s = 0; s < 2; ++s)
        EXPECT_TRUE (treeOfBlob (restored.blobs[s]).isEquivalentTo (treeOfBlob (saved.blobs[s]))) << s;

    // Saving again gives the same document (compared as trees, not bytes).
    juce::MemoryBlock again;
    processor.getStateInformation (again);
    EXPECT_TRUE (documentOf (again)->isEquivalentTo (documentOf (donorBlock).get(), false));

    // Each slot brings its own parameters back when entered.
    processor.selectSlotA();
    // 35 is the unsaved edit, not the baseline's 30: a slot comes back as it was left, and
    // therefore still dirty.
    EXPECT_FLOAT_EQ (plain ("push"), 35.0f);
    EXPECT_FLOAT_EQ (plain ("cab1Index"), 5.0f);
    EXPECT_TRUE (processor.slotDirty[0].load());
    // The bypass belongs to the whole plug-in, so changing slots does not alter it.
    EXPECT_FLOAT_EQ (plain ("bypassOn"), 1.0f);
}

TEST_F (HostState, UnusableBlocksChangeNothing)
{
    const auto valid = donorBlock;
    // Bytes 4 to 7 of a block hold the length of the XML in little-endian order, after four bytes
    // of magic. In a block of 100 bytes, 92 follow the header; the case that writes the size minus
    // 7 claims 93, one more than there are.
    auto withLength = [&valid] (juce::uint32 length)
    {
        auto block = valid;
        *reinterpret_cast<juce::uint32*> (block.begin() + 4) = juce::ByteOrder::swapIfBigEndian (length);
        return block;
    };
    // Zeroes are added behind the XML while the length field stays as it was, so only the total
    // size changes. 75,497,472 bytes are 72 times 1,048,576, and one byte more has to be refused.
    auto padded = [&valid] (size_t size)
    {
        auto block = valid;
        block.setSize (size, true);
        return block;
    };
    // "0." is the base-64 form of an empty block, so both slots are present but hold nothing.
    auto emptySlots = [] (juce::XmlElement& root)
    {
        setText (*childOf (root, "STATE_A"), "0.");
        setText (*childOf (root, "STATE_B"), "0.");
    };

    const BlockCase cases[] = {
        { "8 bytes", [&] { return juce::MemoryBlock (valid.getData(), 8); } },
        { "75,497,473 bytes", [&] { return padded (75497473); } },
        { "wrong magic", [&] { auto b = valid; b[0] = 'X'; return b; } },
        { "length field 0", [&] { return withLength (0); } },
        { "length field beyond the block", [&] { return withLength ((juce::uint32) valid.getSize() - 7); } },
        { "not XML", [] { return taggedBlock (juce::String ("just some text")); } },
        { "document type", [] { return taggedBlock (juce::String ("<!DOCTYPE x><tonvikState/>")); } },
        { "five levels deep", [&] { return edited ([] (juce::XmlElement& root) {
              // The root and UI count as levels one and two, so c is the fifth.
              childOf (root, "UI")->createNewChildElement ("a")->createNewChildElement ("b")->createNewChildElement ("c")->addTextElement ("x");
          }); } },
        { "other root tag", [&] { return edited ([] (juce::XmlElement& root) { root.setTagName ("tonvikParams"); }); } },
        { "root tag in other letter case", [&] { return edited ([] (juce::XmlElement& root) { root.setTagName ("TonvikState"); }); } },
        { "a flood of elements", [&] { return edited ([] (juce::XmlElement& root) {
              auto* ui = childOf (root, "UI");
              for (int i = 0; i < 300; ++i)
                  ui->createNewChildElement ("x");
          }); } },
        { "neither slot usable", [&] { return edited (emptySlots); } },
        { "no slot elements", [] { return taggedBlock (juce::String ("<tonvikState isStateA=\"0\"><UI presetAPath=\"x\"/></tonvikState>")); } },
    };

    // Gives the processor values unlike the donor's, push 5 against 35 and the bypass off against
    // on, so that a block taken by mistake would show.
    set ("push", 5.0f);
    processor.captureBaseline (0);
    set ("bypassOn", 0.0f);

    for (const auto& c : cases)
    {
        // A fresh snapshot for each case, so a failure is reported against the case that caused it
        // and not against those after it.
        const auto before = ObservableState::of (processor);
        const auto block = c.make();
        EXPECT_FALSE (processor.restoreStateInformation (block.getData(), (int) block.getSize())) << c.name;
        EXPECT_TRUE (ObservableState::of (processor) == before) << c.name;
    }

    const auto before = ObservableState::of (processor);
    processor.setStateInformation (nullptr, (int) valid.getSize());
    processor.setStateInformation (valid.getData(), -1);
    EXPECT_TRUE (ObservableState::of (processor) == before) << "null data, negative size";

    // The largest block accepted.
    restore (padded (75497472));
    // 35 is the donor's value, which shows that the padded block was really read and not just
    // quietly refused.
    EXPECT_FLOAT_EQ (plain ("push"), 35.0f);
}

TEST (TaggedXmlBlock, SizeAndLengthBounds)
{
    using tonvik::state::isPlausibleTaggedXmlBlock;
    // The smallest block that can pass: four bytes of magic, a length of 1 and one byte of text.
    const char nine[] = { 'V', 'C', '2', '!', 1, 0, 0, 0, 'x' };
    EXPECT_TRUE (isPlausibleTaggedXmlBlock (nine, 9, 100, 1)) << "9 bytes pass the size check";
    EXPECT_FALSE (isPlausibleTaggedXmlBlock (nine, 8, 100, 1));
    // The third argument is the largest size allowed, so 9 bytes fail against a limit of 8.
    EXPECT_FALSE (isPlausibleTaggedXmlBlock (nine, 9, 8, 1));
    EXPECT_FALSE (isPlausibleTaggedXmlBlock (nullptr, 9, 100, 1));

    // The last argument limits the number of tags. The opening and the closing tag count
    // separately, so this text passes with 2 and fails with 1.
    const auto twoTags = taggedBlock (juce::String ("<a></a>"));
    EXPECT_TRUE (isPlausibleTaggedXmlBlock (twoTags.getData(), twoTags.getSize(), 100, 2));
    EXPECT_FALSE (isPlausibleTaggedXmlBlock (twoTags.getData(), twoTags.getSize(), 100, 1));

    juce::MemoryBlock decoded;
    EXPECT_TRUE (tonvik::state::decodeBase64Block (juce::MemoryBlock ("0123456789", 10).toBase64Encoding(), 9, 100, decoded));
    EXPECT_EQ (decoded, juce::MemoryBlock ("0123456789", 10));

    // Every length of tail against the framework's own decoder.
    juce::Random random (7);
    // Three bytes fill four base-64 characters exactly, so the tail repeats with every third size;
    // 9 to 79 covers each kind many times. The fixed seed keeps the bytes the same from run to
    // run.
    for (size_t size = 9; size < 80; ++size)
    {
        juce::MemoryBlock block (size);
        for (size_t i = 0; i < size; ++i)
            block[i] = (char) random.nextInt (256);
        juce::MemoryBlock framework;
        ASSERT_TRUE (framework.fromBase64Encoding (block.toBase64Encoding()));
        ASSERT_TRUE (tonvik::state::decodeBase64Block (block.toBase64Encoding(), 9, 100, decoded)) << size;
        EXPECT_EQ (decoded, block) << size;
        EXPECT_EQ (decoded, framework) << size;
    }
}

TEST_F (HostState, UnreadableActiveSlotRefusesTheStateAnotherTakesACopy)
{
    // Saved before anything is restored, to bring the processor back after each case.
    juce::MemoryBlock initial;
    processor.getStateInformation (initial);

    // Splits the valid text at its dot, so that a case can damage the count or the characters and
    // leave the other part intact.
    const auto validA = childOf (*donorDocument, "STATE_A")->getAllSubText();
    const auto charsA = validA.fromFirstOccurrenceOf (".", false, false);
    const auto countA = validA.upToFirstOccurrenceOf (".", false, false);

    // Each text breaks one rule and keeps to the others as far as it can. The zero-padded count
    // still has the right value and fails by its digits alone. 25,165,825 is one more than 24
    // times 1,048,576, and (8 * 25165825 + 4) / 6 = 33,554,434 characters are just what that count
    // needs, so only the limit can refuse it. The later cases decode well and fail in the tree
    // inside.
    const std::pair<const char*, juce::String> cases[] = {
        { "count of 9 digits", countA.paddedLeft ('0', 9) + "." + charsA },
        { "count of 8", juce::MemoryBlock ("VC2!\1\0\0\0", 8).toBase64Encoding() },
        { "count above 25,165,824", "25165825." + juce::String::repeatedString ("A", (8 * 25165825 + 4) / 6) },
        { "one character too many", validA + "A" },
        { "one character too few", validA.dropLastCharacters (1) },
        { "character outside the alphabet", countA + "." + charsA.replaceSection (5, 1, "/") },
        { "empty", "" },
        { "decoded bytes are no tagged block", juce::MemoryBlock ("hello, this is no block", 23).toBase64Encoding() },
        { "unknown parameter", slotText (paramsXml (entry ("push", "10") + entry ("loudness", "3"))) },
        { "lower-case param tag", slotText (paramsXml (entry ("push", "10") + "<param id=\"size\" value=\"3\"/>")) },
        { "lower-case user_cabs tag", slotText (paramsXml (entry ("push", "10") + "<user_cabs/>")) },
        { "root tag in other letter case", slotText (paramsXml (entry ("push", "10"), "TonvikParams")) },
        { "value that is no number", slotText (paramsXml (entry ("push", "1e999"))) },
        { "same ID with two values", slotText (paramsXml (entry ("push", "10") + entry ("push", "11"))) },
        { "a repeated attribute", slotText (paramsXml (entry ("push", "10") + "<PARAM id=\"eq250\" id=\"eq4k\" value=\"5\"/>")) },
        { "a base-64 attribute", slotText (paramsXml ("<PARAM id=\"push\" base64:value=\"8.AAAAAAAAAAA\" value=\"10\"/>")) },
        { "a flood of entries", slotText (paramsXml (juce::String::repeatedString (entry ("push", "10"), 20000))) },
        { "a processing instruction inside the tree", slotText (paramsXml (entry ("push", "10") + "<?x y?>text")) },
        { "text inside the tree", slotText (paramsXml (entry ("push", "10") + "text")) },
        { "cab listed three times", slotText (paramsXml (entry ("push", "10")
              + "<USER_CABS><CAB slot=\"1\" selected=\"0\"/><CAB slot=\"2\" selected=\"0\"/><CAB slot=\"1\" selected=\"0\"/></USER_CABS>")) },
    };

    const auto defaults = processor.isStateA.load();
    // Were the starting value already 35, the checks for refused and accepted states could not be
    // told apart.
    ASSERT_NE (plain ("push"), 35.0f);
    const auto defaultPush = plain ("push");
    const auto defaultPreset = processor.presetPath[0];

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);

        // The active slot unreadable: the whole state is refused and nothing changes.
        const auto activeBroken = edited ([&, text = text] (juce::XmlElement& root) { setText (*childOf (root, "STATE_A"), text); });
        EXPECT_FALSE (processor.restoreStateInformation (activeBroken.getData(), (int) activeBroken.getSize()));
        EXPECT_EQ (processor.isStateA.load(), defaults);
        EXPECT_FLOAT_EQ (plain ("push"), defaultPush);
        EXPECT_EQ (processor.presetPath[0], defaultPreset);

        // The other slot unreadable: it takes a copy of the active one.
        const auto otherBroken = edited ([&, text = text] (juce::XmlElement& root) { setText (*childOf (root, "STATE_B"), text); });
        EXPECT_TRUE (processor.restoreStateInformation (otherBroken.getData(), (int) otherBroken.getSize()));
        EXPECT_TRUE (processor.isStateA.load());
        EXPECT_FLOAT_EQ (plain ("push"), 35.0f);
        // The copy is byte for byte, and the preset name and the baseline below come along with
        // it. B's own name and baseline from the block are dropped, since they describe content
        // that could not be read.
        EXPECT_EQ (processor.slotBlobs[0], processor.slotBlobs[1]);
        EXPECT_EQ (processor.presetPath[1], "User/Alpha");
        EXPECT_EQ (baselineOf (0), baselineOf (1));

        // Back to a state that differs from the donor's for the next case.
        processor.setStateInformation (initial.getData(), (int) initial.getSize());
        // Asserted, not just expected: if the way back failed, each later case would start from
        // the donor's state and its result would mean nothing.
        ASSERT_FLOAT_EQ (plain ("push"), defaultPush);
    }

    // A missing or differently cased slot element counts as an unreadable slot too.
    const auto activeRenamed = edited ([] (juce::XmlElement& root) { childOf (root, "STATE_A")->setTagName ("state_a"); });
    EXPECT_FALSE (processor.restoreStateInformation (activeRenamed.getData(), (int) activeRenamed.getSize()));
    EXPECT_FLOAT_EQ (plain ("push"), defaultPush);

    restore (edited ([] (juce::XmlElement& root) { childOf (root, "STATE_B")->setTagName ("state_b"); }));
    EXPECT_TRUE (processor.isStateA.load());
    EXPECT_EQ (processor.presetPath[1], "User/Alpha");
    EXPECT_FLOAT_EQ (plain ("push"), 35.0f);
}

TEST_F (HostState, SlotTreesAreStoredNormalised)
{
    // One tree with each kind of repair: mix, inputGain and bypassOn have no place in a stored
    // slot, cabBlend lies above its range, and push appears twice. "12" and "12.0" are the same
    // number, so they merge into one entry, whereas two different values would refuse the slot.
    const auto tree = paramsXml (entry ("push", "12") + entry ("mix", "0.5") + entry ("inputGain", "-3")
                                 + entry ("bypassOn", "1") + entry ("cabBlend", "1.7") + entry ("push", "12.0"));
    restore (edited ([&] (juce::XmlElement& root) { setText (*childOf (root, "STATE_A"), slotText (tree)); }));

    ASSERT_TRUE (processor.isStateA.load());
    const auto stored = treeOfBlob (processor.slotBlobs[0]);
    auto count = [&stored] (const char* id)
    {
        int n = 0;
        for (const auto& child : stored)
            n += child["id"].toString() == id ? 1 : 0;
        return n;
    };
    EXPECT_EQ (count ("mix"), 0);
    EXPECT_EQ (count ("inputGain"), 0);
    EXPECT_EQ (count ("bypassOn"), 0);
    EXPECT_EQ (count ("push"), 1);
    EXPECT_EQ (count ("cab2Delay"), 1) << "missing entries get their default";
    // 1.7 is limited to the top of the range, and the limited value is what gets stored.
    EXPECT_EQ ((double) stored.getChildWithProperty ("id", "cabBlend")["value"], 1.0);

    EXPECT_FLOAT_EQ (plain ("push"), 12.0f);
    EXPECT_FLOAT_EQ (plain ("bypassOn"), 1.0f) << "the bypass comes from the block, not from the slot";
}

TEST_F (HostState, ASlotWhoseValuesAreWrittenOtherwiseIsStoredInTheFormItIsSavedIn)
{
    // Each text reads as the value the slot already holds; the stored slot must still be the
    // text the plug-in writes, not the one it was given.
    const struct { const char* id; const char* text; } cases[] = {
        { "monoStereoMode", "-.0" }, { "cab1On", "1.00" }, { "size", "+0.0" },
        { "cab1Index", "5e0" }, { "eq60", "2.50" }, { "cabBlend", "0." },
    };
    const auto donorSlot = treeOfBlob (donor.slotBlobs[0]);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + "=" + c.text);
        // A ValueTree is a handle to shared data, so without a copy each case would change
        // donorSlot for the next one.
        auto slot = donorSlot.createCopy();
        auto param = slot.getChildWithProperty ("id", c.id);
        ASSERT_TRUE (param.isValid());
        // Guards the premise of the case: the text must read as the number the slot already holds,
        // or a rewritten value would be no surprise.
        ASSERT_EQ ((double) param["value"], juce::String (c.text).getDoubleValue());
        param.setProperty ("value", c.text, nullptr);
        restore (edited ([&] (juce::XmlElement& root)
        {
            setText (*childOf (root, "STATE_A"), taggedBlock (*slot.createXml()).toBase64Encoding());
        }));

        ASSERT_TRUE (processor.isStateA.load());
        const auto stored = treeOfBlob (processor.slotBlobs[0]);
        // normaliseStateTree works in place, so it is run on a copy. If that changes nothing, the
        // stored slot was already in its final form.
        auto normalised = stored.createCopy();
        ASSERT_TRUE (tonvik::state::normaliseStateTree (normalised, processor.apvts, { "bypassOn" }));
        EXPECT_EQ (stored.toXmlString(), normalised.toXmlString());
        EXPECT_NE (stored.getChildWithProperty ("id", c.id)["value"].toString(), juce::String (c.text));
    }
}

TEST_F (HostState, BaselineTextsThatCannotBeUsedGiveACleanBaselineFromTheSlot)
{
    // B is the inactive slot here, so its flags are exactly what the block said.
    std::vector<float> own;
    // Builds the fallback baseline by hand: B's saved plain values, normalised and in the order of
    // the tracked parameters.
    const auto treeB = treeOfBlob (donor.slotBlobs[1]);
    for (size_t i = 0; i < 30; ++i)
    {
        auto* p = processor.trackedParams[i];
        own.push_back (p->convertTo0to1 ((float) treeB.getChildWithProperty ("id", processor.trackedParamIds[i])["value"]));
    }

    auto quarter = thirty (0.25f);
    // The expected result of the limited case, where 1.5 becomes 1 and -0.2 becomes 0.
    auto withEnds = quarter;
    withEnds[0] = 1.0f;
    withEnds[1] = 0.0f;

    struct Case { const char* name; juce::String text; bool hasBaseline; std::vector<float> expected; bool dirty; };
    // Usable texts keep the dirty flag the block carries. For the others B's own values become the
    // baseline, and a slot equal to its baseline cannot be dirty. Of 31 values the last 30 count,
    // but a trailing comma leaves an empty last entry and spoils the whole text.
    const Case cases[] = {
        { "30 values", joined (quarter), true, quarter, true },
        { "31 values: the first is dropped", joined (quarter, "0.9,"), true, quarter, true },
        { "1.5 and -0.2 are limited", "1.5,-0.2," + joined (std::vector<float> (28, 0.25f)), true, withEnds, true },
        { "29 values", joined (std::vector<float> (29, 0.25f)), true, own, false },
        { "a trailing separator", joined (quarter) + ",", true, own, false },
        { "a token that is no number", "abc," + joined (std::vector<float> (29, 0.25f)), true, own, false },
        { "an infinite value", "1e999," + joined (std::vector<float> (29, 0.25f)), true, own, false },
        { "a flood of separators", juce::String::repeatedString (",", 100000), true, own, false },
        { "no baseline flag", joined (quarter), false, own, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restore (edited ([&] (juce::XmlElement& root)
        {
            auto* ui = childOf (root, "UI");
            ui->setAttribute ("baselineB01", c.text);
            ui->setAttribute ("hasBaselineB", c.hasBaseline ? "1" : "0");
            // Set in each case, so a clean slot afterwards shows that the flag in the block was
            // overruled.
            ui->setAttribute ("dirtyB", "1");
        }));

        ASSERT_TRUE (processor.isStateA.load());
        const auto stored = baselineOf (1);
        // The values have passed through decimal text and rounding, hence the small tolerance.
        for (size_t i = 0; i < 30; ++i)
            EXPECT_NEAR (stored[i], c.expected[i], 1e-6) << i;
        EXPECT_EQ (processor.slotDirty[1].load(), c.dirty);
        // Holds even where the block says there is no baseline: after a restore the slot has one
        // in any case.
        EXPECT_TRUE (processor.slotHasBaseline[1].load());
    }
}

TEST_F (HostState, UiEntriesAndTheirDefaults)
{
    // Without the UI element the names fall back to the factory preset. A is clean although its
    // push of 35 was an unsaved edit in the donor, because the 30 it differed from went with the
    // element.
    restore (edited ([] (juce::XmlElement& root) { root.removeChildElement (childOf (root, "UI"), true); }));
    EXPECT_EQ (processor.presetPath[0], "Factory/Default");
    EXPECT_EQ (processor.presetPath[1], "Factory/Default");
    EXPECT_FALSE (processor.slotDirty[0].load());
    EXPECT_FALSE (processor.slotDirty[1].load());
    EXPECT_TRUE (processor.slotHasBaseline[0].load() && processor.slotHasBaseline[1].load());
    EXPECT_FALSE (processor.slotDirty[0].load()) << "A's live values are its baseline";

    restore (edited ([] (juce::XmlElement& root)
    {
        // An empty path is a value and is kept, while a missing one falls back to the shorter
        // presetB attribute.
        auto* ui = childOf (root, "UI");
        ui->setAttribute ("presetAPath", "");
        ui->removeAttribute ("presetBPath");
        ui->setAttribute ("presetB", "User/Older Name");
    }));
    EXPECT_EQ (processor.presetPath[0], "");
    EXPECT_EQ (processor.presetPath[1], "User/Older Name");
}

TEST_F (HostState, GlobalBypassAndShortcutSwitch)
{
    struct Case { const char* name; const char* attribute; bool before; bool after; };
    // Only a missing attribute leaves the bypass alone; an empty one counts as off.
    const Case bypassCases[] = {
        { "missing keeps off", nullptr, false, false },
        { "missing keeps on", nullptr, true, true },
        { "yes", "yes", false, true },
        { "0", "0", true, false },
        { "empty", "", true, false },
    };
    for (const auto& c : bypassCases)
    {
        set ("bypassOn", c.before ? 1.0f : 0.0f);
        restore (edited ([&c] (juce::XmlElement& root)
        {
            if (c.attribute == nullptr)
                root.removeAttribute ("globalBypassOn");
            else
                root.setAttribute ("globalBypassOn", c.attribute);
        }));
        EXPECT_EQ (plain ("bypassOn") > 0.5f, c.after) << c.name;
    }

    struct ShortcutCase { const char* name; const char* attribute; int before; int after; };
    // 0 and 1 follow the document, and a missing attribute means on. 2 and 3 are choices fixed by
    // the user, so those rows carry an attribute that says the opposite and still expect no
    // change.
    const ShortcutCase shortcutCases[] = {
        { "missing switches them on", nullptr, 0, 1 },
        { "0 switches them off", "0", 1, 0 },
        { "any other number is on", "7", 0, 1 },
        { "the user preference fixed them off", "1", 2, 2 },
        { "the user preference fixed them on", "0", 3, 3 },
    };
    for (const auto& c : shortcutCases)
    {
        // Set again for each row, because the restore before it may have changed the switch.
        processor.uiShortcutsEnabled.store (c.before);
        restore (edited ([&c] (juce::XmlElement& root)
        {
            if (c.attribute == nullptr)
                root.removeAttribute ("uiShortcutsEnabled");
            else
                root.setAttribute ("uiShortcutsEnabled", c.attribute);
        }));
        EXPECT_EQ (processor.uiShortcutsEnabled.load(), c.after) << c.name;
    }
}

TEST_F (HostState, ListenerDoesNoDirtyWorkWhileARestoreRuns)
{
    // Push has to differ from the donor's 35, or the restore would not change it and the listener
    // would not be called.
    set ("push", 1.0f);
    processor.captureBaseline (0);

    std::vector<juce::uint32> windowsSeen;
    // Notes the ignore window at the very moment a change arrives, since it is closed again by the
    // time the restore returns.
    struct Spy : juce::AudioProcessorValueTreeState::Listener
    {
        TonvikAudioProcessor& p;
        std::vector<juce::uint32>& seen;
        Spy (TonvikAudioProcessor& proc, std::vector<juce::uint32>& s) : p (proc), seen (s) {}
        void parameterChanged (const juce::String&, float) override { seen.push_back (p.dirtyIgnoreUntil.load()); }
    } spy (processor, windowsSeen);
    processor.apvts.addParameterListener ("push", &spy);

    restore (donorBlock);
    // The spy lives on this stack frame and has to be unregistered before it goes.
    processor.apvts.removeParameterListener ("push", &spy);

    // Without this check, a restore that never called the listener would pass the loop below
    // unseen.
    ASSERT_FALSE (windowsSeen.empty());
    // The clock stands still during the test, so the window is expected to end exactly 300 ticks
    // after the current time.
    for (auto until : windowsSeen)
        EXPECT_EQ (until, *clock.now + 300);
    EXPECT_EQ (processor.dirtyIgnoreUntil.load(), 0u);
    EXPECT_TRUE (processor.slotDirty[0].load()) << "the recheck at the end settles the flag";
}

TEST (Utf8Check, OnlyWellFormedTextPasses)
{
    // The invalid rows each break one rule of UTF-8: a zero byte, a missing or stray continuation,
    // a form longer than needed, or a value outside Unicode's range.
    struct Case { const char* name; std::vector<juce::uint8> bytes; bool valid; };
    const Case cases[] = {
        { "ASCII", { 'a', 'b', '<' }, true },
        { "two, three and four byte forms", { 0xc3, 0xa5, 0xe2, 0x9c, 0x93, 0xf0, 0x9f, 0x8e, 0xb8 }, true },
        { "empty", {}, true },
        { "zero byte", { 'a', 0, 'b' }, false },
        { "stray continuation byte", { 0x80 }, false },
        { "lead byte at the end", { 'a', 0xe2, 0x9c }, false },
        { "overlong two-byte form", { 0xc0, 0xaf }, false },
        { "overlong three-byte form", { 0xe0, 0x80, 0xaf }, false },
        { "surrogate", { 0xed, 0xa0, 0x80 }, false },
        { "above U+10FFFF", { 0xf4, 0x90, 0x80, 0x80 }, false },
        { "five-byte lead", { 0xf8, 0x88, 0x80, 0x80, 0x80 }, false },
        { "0xff", { 0xff, 'a', 'b', 'c' }, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (tonvik::state::isStrictUtf8 (c.bytes.data(), c.bytes.size()), c.valid) << c.name;
        // ASCII is read several bytes at a time: each case at every place among ASCII text.
        for (size_t before = 0; before <= 17; ++before)
        {
            // Shifts the case through 0 to 17 places and puts nine more letters behind it, so the
            // bytes meet each position of a multi-byte read. A sequence cut short stays invalid,
            // because a letter cannot continue it.
            std::vector<juce::uint8> padded (before, 'x');
            padded.insert (padded.end(), c.bytes.begin(), c.bytes.end());
            padded.insert (padded.end(), 9, 'y');
            EXPECT_EQ (tonvik::state::isStrictUtf8 (padded.data(), padded.size()), c.valid) << c.name << " after " << before;
        }
    }
}

TEST (XmlParserGuard, ProcessingInstructionsOnlyAtTheStart)
{
    struct Case { const char* text; bool safe; };
    // A declaration may open the text, even after white space; the same form inside the root or
    // behind it is refused, as is a byte that is not UTF-8.
    const Case cases[] = {
        { "<?xml version=\"1.0\"?><a b=\"1\"/>", true },
        { " \r\n<?xml version=\"1.0\"?><a/>", true },
        { "<a>text</a>", true },
        { "<a><?x y?>text</a>", false },
        { "<?xml version=\"1.0\"?><a/><?x?>", false },
        { "<a>\xff</a>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tonvik::state::isSafeForFrameworkXmlParser (reinterpret_cast<const juce::uint8*> (c.text), std::strlen (c.text)), c.safe)
            << c.text;
}

TEST_F (HostState, TextIsUnicodeAndMalformedBytesAreRefused)
{
    // Written as bytes, so the test does not depend on how the compiler reads the source file's
    // encoding.
    const auto name = juce::String (juce::CharPointer_UTF8 ("User/\xc3\x85ngstr\xc3\xb6m \xe2\x9c\x93"));
    donor.setSlotInfo (1, name, false, true, thirty (0.5f));
    donor.getStateInformation (donorBlock);
    restore (donorBlock);
    EXPECT_EQ (processor.presetPath[1], name);

    // A malformed byte anywhere in the document, or in a slot's XML, refuses that part.
    auto malformed = donorBlock;
    // Skips the 8-byte header and finds the attribute. indexOf counts characters, which match
    // bytes only as long as the text in front is ASCII.
    const auto at = (size_t) juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (malformed.getData()) + 8)).indexOf ("presetBPath");
    ASSERT_GT (at, 0u);
    // presetBPath has 11 characters, and an equals sign and a quote follow, so the value starts at
    // offset 13. Offset 14 is the "s" of "User", and the XML around it stays intact.
    malformed[8 + at + 14] = (char) 0xff;
    // The processor holds the donor's state by now, so push is moved to make a second, mistaken
    // restore visible.
    set ("push", 3.0f);
    const auto before = ObservableState::of (processor);
    restore (malformed);
    EXPECT_TRUE (ObservableState::of (processor) == before);

    const auto slotXml = juce::String ("<tonvikParams><PARAM id=\"push\" value=\"10\"/><PARAM id=\"size\" value=\"1\"/></tonvikParams>");
    auto slot = taggedBlock (slotXml);
    // Damages the first letter of "size" inside the slot's own XML. The base-64 text made from it
    // is plain ASCII, so the outer document passes and the byte can only be found after decoding.
    slot[8 + (size_t) slotXml.indexOf ("size")] = (char) 0xf8;
    const auto activeMalformed = edited ([&] (juce::XmlElement& root) { setText (*childOf (root, "STATE_A"), slot.toBase64Encoding()); });
    EXPECT_FALSE (processor.restoreStateInformation (activeMalformed.getData(), (int) activeMalformed.getSize()))
        << "the active slot A is refused, and with it the state";
    EXPECT_TRUE (ObservableState::of (processor) == before);
}
