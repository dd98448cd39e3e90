/*
 * Writes both slots into one XML block for the host and reads such a block back. Saving first
 * brings the active slot's blob up to date with the live settings, then stores both blobs as
 * base64 text beside the names, flags and baselines. Restoring checks each slot into a
 * SlotRestoreState and changes the processor only once the active slot has proved readable, so a
 * refused block leaves everything as it was. Both directions hold stateLock throughout and take
 * the narrower locks briefly inside it.
 */
#include "plugin/TonvikAudioProcessor.h"

#include "state/CompactXmlBlock.h"
#include "state/DirtyCheck.h"
#include "state/SlotBaseline.h"
#include "state/ParameterTreeChecks.h"
#include "state/TaggedXmlBlock.h"
#include "state/XmlAttributeCheck.h"
#include "state/StateKeys.h"

// The state block the host saves with a project: both slots, the active slot, the global
// bypass, the shortcut switch and each slot's preset name, flags and baseline.

namespace
{
using tonvik::state::paramType;
using tonvik::state::idProp;
using tonvik::state::valueProp;
using tonvik::state::slotIndex;
// Covers the parameter changes that loading a slot causes; the restore ends the window itself when
// it is done.
constexpr juce::uint32 restoreIgnoreMs = 300;
constexpr const char* pluginVersion = "1.0.0";
constexpr const char* defaultPresetName = "Factory/Default";



/** Whether writing `a` gives the same text as writing `b`: values compared as the text they
    are written as, so that "1.00" or "-.0" read from a block does not pass for 1.0 or 0.0. */
bool writesTheSameText (const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties()
        || a.getNumChildren() != b.getNumChildren())
        return false;
    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        // Properties are compared by position, so the same properties in another order count as a
        // difference, as they would be written differently.
        const auto name = a.getPropertyName (i);
        if (b.getPropertyName (i) != name || a[name].toString() != b[name].toString())
            return false;
    }
    for (int i = 0; i < a.getNumChildren(); ++i)
        if (! writesTheSameText (a.getChild (i), b.getChild (i)))
            return false;
    return true;
}

/** One slot while a block is read. */
struct SlotRestoreState
{
    // Swapped into slotBlobs at the commit, after which it holds the slot's former blob.
    juce::MemoryBlock blob;
    juce::ValueTree tree;
    // The tree the blob reads as, when it is the one parsed here (not written out again).
    juce::ValueTree blobTree;
    juce::String presetPath { defaultPresetName };
    std::vector<float> baselines;
    bool hasState = false;
    bool dirty = false;
};

/** The names of one slot's entries in the block. */
struct SlotNames
{
    const char* stateTag;
    const char* hasBaseline;
    const char* presetPath;
    // Read only when the presetPath entry is absent; saving writes the same path under both names.
    const char* legacyPreset;
    const char* baseline;
    const char* dirty;
};

constexpr SlotNames slotNames[2] {
    { "STATE_A", "hasBaselineA", "presetAPath", "presetA", "baselineA01", "dirtyA" },
    { "STATE_B", "hasBaselineB", "presetBPath", "presetB", "baselineB01", "dirtyB" },
};

/** The baseline text split at ",", but only when it could hold a usable baseline: a text
    of millions of separators is never split. */
juce::StringArray baselineTokens (const juce::String& text, int numValues)
{
    juce::StringArray tokens;
    if (text.isEmpty())
        return tokens;

    // n values need n - 1 separators, and one more is let through for a text with an extra leading
    // token, which the restore removes. For three values, two or three separators pass; counting
    // stops at the fourth.
    int separators = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == ',' && ++separators > numValues)
            return tokens;

    if (separators >= numValues - 1)
        tokens.addTokens (text, ",", "");
    return tokens;
}

bool parseBaselineTokens (const juce::StringArray& tokens, std::vector<float>& out)
{
    // Collected apart from out, so that a bad token leaves the caller's baselines untouched.
    std::vector<float> values;
    for (const auto& token : tokens)
    {
        double value = 0.0;
        if (! tonvik::state::parseStrictNumber (token, value))
            return false;
        values.push_back (tonvik::state::clampBaselineValue (value));
    }
    out = std::move (values);
    return true;
}
} // namespace

//==============================================================================
void TonvikAudioProcessor::saveStateUnguarded (juce::MemoryBlock& destData)
{
    const juce::ScopedLock sl (stateLock);

    juce::XmlElement root ("tonvikState");
    root.setAttribute ("isStateA", isStateA.load() ? "1" : "0");
    // Bit 0 is the switch itself. Bit 1 only keeps a restore from replacing it, and is not saved.
    root.setAttribute ("uiShortcutsEnabled", (uiShortcutsEnabled.load() & 1) != 0 ? "1" : "0");

    auto* bypass = apvts.getParameter ("bypassOn");
    root.setAttribute ("globalBypassOn", bypass != nullptr && bypass->getValue() > 0.5f ? "1" : "0");

    // Has to run before the blobs are encoded, or the host would get the active slot as it was
    // last stored.
    saveLiveStateToSlot (slotBlobs[slotIndex (isStateA.load() ? 0 : 1)]);

    for (int s = 0; s < 2; ++s)
        root.createNewChildElement (slotNames[s].stateTag)->addTextElement (slotBlobs[(size_t) s].toBase64Encoding());

    root.setAttribute ("pluginVersion", pluginVersion);

    std::array<juce::String, 2> names;
    {
        // The names are copied so that the lock is not held while the XML is built.
        const juce::ScopedLock pl (presetPathLock);
        names = presetPath;
    }

    auto* ui = root.createNewChildElement ("UI");
    ui->setAttribute ("presetAPath", names[0]);
    ui->setAttribute ("presetBPath", names[1]);
    ui->setAttribute ("presetA", names[0]);
    ui->setAttribute ("presetB", names[1]);
    ui->setAttribute ("dirtyA", slotDirty[0].load() ? "1" : "0");
    ui->setAttribute ("dirtyB", slotDirty[1].load() ? "1" : "0");
    ui->setAttribute ("hasBaselineA", slotHasBaseline[0].load() ? "1" : "0");
    ui->setAttribute ("hasBaselineB", slotHasBaseline[1].load() ? "1" : "0");
    ui->setAttribute ("baselineA01", formatBaseline (0));
    ui->setAttribute ("baselineB01", formatBaseline (1));

    tonvik::state::writeCompactXmlBlock (root, destData);
}

//==============================================================================
bool TonvikAudioProcessor::restoreStateUnguarded (const void* data, int sizeInBytes)
{
    using namespace tonvik::state;

    const juce::ScopedLock sl (stateLock);

    // The sign is tested first, because a negative size would turn into a huge one in the cast.
    if (sizeInBytes <= 0 || ! isPlausibleTaggedXmlBlock (data, (size_t) sizeInBytes, maxStateBlockBytes, maxStateDocumentTags))
        return false;

    const auto root = parseTaggedXmlBlock (data, (size_t) sizeInBytes);
    if (root == nullptr || root->getTagName() != "tonvikState")
        return false;

    std::array<SlotRestoreState, 2> records;
    const auto* ui = findChildWithExactTag (*root, "UI");

    for (size_t s = 0; s < 2; ++s)
    {
        auto& record = records[s];
        const auto& names = slotNames[s];

        const auto* stateElement = findChildWithExactTag (*root, names.stateTag);
        // Any failed check in this loop just leaves hasState false; what that means for the block
        // is decided after both slots were read.
        if (stateElement == nullptr)
            continue;

        juce::MemoryBlock blob;
        if (! decodeBase64Block (stateElement->getAllSubText().trim(), 9, maxSlotBlobBytes, blob))
            continue;

        if (! isPlausibleTaggedXmlBlock (blob.getData(), blob.getSize(), maxSlotBlobBytes, maxSlotTreeTags))
            continue;

        const auto xml = parseTaggedXmlBlock (blob.getData(), blob.getSize());
        if (xml == nullptr || ! hasDistinctPlainAttributes (*xml) || ! validateStateTree (*xml, apvts))
            continue;

        const auto stored = juce::ValueTree::fromXml (*xml);
        // Copying a ValueTree copies a reference to the same node, so the comparison below sees a
        // change only if normaliseStateTree gives tree a node of its own.
        auto tree = stored;
        if (! normaliseStateTree (tree, apvts, { "bypassOn" }))
            continue;
        stripTransientStateProps (tree);

        // Written out again only when the check changed it: the largest slots take long to write.
        if (! writesTheSameText (tree, stored))
        {
            blob.reset();
            if (auto normalised = tree.createXml())
                writeCompactXmlBlock (*normalised, blob);
            // A slot that can't be written out again counts as unreadable, since its blob would no
            // longer match its tree.
            if (blob.isEmpty())
                continue;
        }
        else
        {
            record.blobTree = stored;
        }

        record.blob.swapWith (blob);
        record.tree = tree;
        record.hasState = true;
        // Tracked parameters that are null or have no entry in the tree keep this 0.0 in the
        // fallback below.
        record.baselines.assign ((size_t) tonvik::ids::numTracked, 0.0f);

        bool baselineRead = false;
        if (ui != nullptr)
        {
            const auto hasBaseline = ui->getBoolAttribute (names.hasBaseline, false);

            if (ui->hasAttribute (names.presetPath))
                record.presetPath = ui->getStringAttribute (names.presetPath);
            else if (ui->hasAttribute (names.legacyPreset))
                record.presetPath = ui->getStringAttribute (names.legacyPreset);

            auto tokens = baselineTokens (ui->getStringAttribute (names.baseline), tonvik::ids::numTracked);
            // One token too many means an extra one at the front; the values are the last
            // numTracked tokens.
            if (tokens.size() == tonvik::ids::numTracked + 1)
                tokens.remove (0);

            // The saved dirty flag is taken only together with a baseline that parses completely,
            // as it means nothing without one.
            if (hasBaseline && tokens.size() == tonvik::ids::numTracked
                && parseBaselineTokens (tokens, record.baselines))
            {
                record.dirty = ui->getBoolAttribute (names.dirty, false);
                baselineRead = true;
            }
        }

        // Without a usable baseline the slot's own stored values become it, and the slot starts
        // out not dirty. Values are stored in the parameter's units and baselines as 0 to 1, so 25
        // in a linear range of 0 to 100 becomes 0.25.
        if (! baselineRead)
        {
            for (size_t i = 0; i < trackedParams.size(); ++i)
            {
                auto* parameter = trackedParams[i];
                if (parameter == nullptr)
                    continue;

                const auto entry = tree.getChildWithProperty (idProp, trackedParamIds[i]);
                if (entry.hasType (paramType))
                    record.baselines[i] = clampBaselineValue (parameter->convertTo0to1 ((float) entry[valueProp]));
            }
            record.dirty = false;
        }
    }

    // The active slot is what the host hears: when it cannot be read, the whole state is
    // refused. A damaged other slot takes a copy of the active one.
    const auto active = root->getBoolAttribute ("isStateA", true) ? 0 : 1;
    if (! records[(size_t) active].hasState)
        return false;

    if (! records[0].hasState)
        records[0] = records[1];
    else if (! records[1].hasState)
        records[1] = records[0];

    // Read ahead of the slot load: a block without the attribute keeps the bypass as it is now.
    auto* bypass = apvts.getParameter ("bypassOn");
    const auto bypassOn = root->hasAttribute ("globalBypassOn")
                              ? root->getBoolAttribute ("globalBypassOn")
                              : (bypass != nullptr && bypass->getValue() >= 0.5f);

    // Commit.
    for (size_t s = 0; s < 2; ++s)
    {
        // The spin lock covers only a swap. The former blob moves into the record and is freed
        // when the function returns, outside the lock.
        const juce::SpinLock::ScopedLockType bl (slotBlobLock);
        slotBlobs[s].swapWith (records[s].blob);
    }

    // Raised before the load, because the old baselines are still in place while the parameters
    // change.
    raiseDirtyIgnoreWindow (restoreIgnoreMs);
    isStateA.store (active == 0);

    const auto storedShortcuts = root->getIntAttribute ("uiShortcutsEnabled", 1) != 0 ? 1 : 0;
    auto shortcuts = uiShortcutsEnabled.load();
    // A failed exchange reloads shortcuts, so if another thread sets bit 1 meanwhile the loop ends
    // without overwriting its value. The stored value is 0 or 1 and so never sets that bit.
    while ((shortcuts & 2) == 0 && ! uiShortcutsEnabled.compare_exchange_weak (shortcuts, storedShortcuts))
    {
    }

    // Every slot's baseline is set below.
    if (records[(size_t) active].blobTree.isValid())
        loadSlotTreeIntoLiveState (records[(size_t) active].blobTree, false);
    else
        loadSlotIntoLiveState (slotBlobs[(size_t) active]);

    // Set after the slot load, so that the global value has the last word.
    if (bypass != nullptr)
        bypass->setValueNotifyingHost (bypassOn ? 1.0f : 0.0f);

    for (size_t s = 0; s < 2; ++s)
    {
        const auto& record = records[s];

        cabUserBaseline[s] = slotBaselineText (record.tree);
        {
            const juce::ScopedLock pl (presetPathLock);
            presetPath[s] = record.presetPath;
        }
        if (! record.dirty)
            dirtyMask[s].store (0);
        slotDirty[s].store (record.dirty);
        // Set before the parameter values below, while the ignore window is still open to hold off
        // the per-change comparison.
        slotHasBaseline[s].store (true);
        for (size_t i = 0; i < baselines[s].size(); ++i)
            baselines[s][i].store (record.baselines[i]);
    }

    slotsInitialised = true;
    // Needs the new baselines and the loaded settings. It replaces the active slot's saved dirty
    // flag with a fresh comparison; the other slot is not live, so it keeps the flag from the
    // block.
    updateDirtyState (active);
    dirtyIgnoreUntil.store (0);

    // Requested even if no dirty flag flipped, since the preset names and the active slot may have
    // changed.
    nonParameterStateChanged.store (true);
    rtAsync.request();

    return true;
}
