/*
 * Tells whether the live settings still match the baseline of a slot. captureBaseline stores the 0
 * to 1 parameter values and the cab text; after that noteTrackedParameterChange updates one bit of
 * the slot's mask per change, while updateDirtyState works out the whole mask and compares the cab
 * text too. Masks, flags and baseline values are atomic, so the per-change path takes no lock,
 * whereas the cab text needs stateLock. A change of the dirty flag requests an asynchronous
 * update.
 */
#include "plugin/TonvikAudioProcessor.h"

#include "state/DirtyCheck.h"
#include "state/MillisecondStamps.h"
#include "state/StateKeys.h"

#include <cstring>

// Baselines and dirty tracking of the settings slots.

namespace
{
using tonvik::state::slotIndex;
constexpr juce::uint32 captureIgnoreMs = 200;
// Passed both when the stamp is raised and when it is tested. It is longer than the windows in
// use, 200 ms for a capture and 300 ms for a restore.
constexpr juce::uint32 longestIgnoreWindowMs = 1000;

/** Equality of two texts by their UTF-8 bytes: the largest baselines are tens of megabytes. */
bool sameText (const juce::String& a, const juce::String& b)
{
    const auto bytes = std::strlen (a.toRawUTF8());
    return bytes == std::strlen (b.toRawUTF8()) && std::memcmp (a.toRawUTF8(), b.toRawUTF8(), bytes) == 0;
}

} // namespace

void TonvikAudioProcessor::raiseDirtyIgnoreWindow (juce::uint32 durationMs)
{
    const auto now = millisecondClock();
    tonvik::state::raiseStamp (dirtyIgnoreUntil, now, tonvik::state::stampAfter (now, durationMs), longestIgnoreWindowMs);
}

void TonvikAudioProcessor::noteTrackedParameterChange (const juce::String& parameterID) noexcept
{
    if (tonvik::state::isBeforeStamp (millisecondClock(), dirtyIgnoreUntil.load(), longestIgnoreWindowMs))
        return;

    int index = -1;
    for (int i = 0; i < tonvik::ids::numTracked; ++i)
    {
        // Comparing addresses first spares the text comparison when the caller passes the stored
        // ID itself.
        if (&parameterID == &trackedParamIds[(size_t) i] || parameterID == trackedParamIds[(size_t) i])
        {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;

    const auto s = slotIndex (isStateA.load() ? 0 : 1);
    auto* parameter = trackedParams[(size_t) index];
    if (parameter == nullptr || ! slotHasBaseline[s].load())
        return;

    // Each tracked parameter owns the bit of its index, so a 64-bit mask allows at most 64 of
    // them.
    const auto bit = uint64_t { 1 } << index;
    const auto baseline = baselines[s][(size_t) index].load();

    bool nowDirty;
    // fetch_and and fetch_or return the mask from before the change, so the operation is repeated
    // on the result. Clearing bit 0 of binary 101 gives 100, which is still dirty.
    if (tonvik::state::equalForDirtyCheck (*parameter, parameterID, parameter->getValue(), baseline))
        nowDirty = (dirtyMask[s].fetch_and (~bit) & ~bit) != 0;
    else
        nowDirty = (dirtyMask[s].fetch_or (bit) | bit) != 0;

    // Only a flip of the flag requests an update, so dragging a control that is already dirty does
    // not repeat it.
    if (slotDirty[s].exchange (nowDirty) != nowDirty)
    {
        nonParameterStateChanged.store (true);
        rtAsync.request();
    }
}

void TonvikAudioProcessor::updateDirtyState (int slot)
{
    const juce::ScopedLock sl (stateLock);
    const auto s = slotIndex (slot);

    if (! slotHasBaseline[s].load())
    {
        dirtyMask[s].store (0);
        slotDirty[s].store (false);
        return;
    }

    uint64_t mask = 0;
    for (size_t i = 0; i < trackedParams.size(); ++i)
        if (auto* parameter = trackedParams[i])
            if (! tonvik::state::equalForDirtyCheck (*parameter, trackedParamIds[i], parameter->getValue(),
                                                     baselines[s][i].load()))
                mask |= uint64_t { 1 } << i;

    dirtyMask[s].store (mask);

    const auto wasDirty = slotDirty[s].load();
    // A set bit settles the answer, which avoids building the cab text when it isn't needed.
    const auto isDirty = mask != 0 || ! sameText (userCabs.createBaselineText(), cabUserBaseline[s]);

    if (isDirty != wasDirty)
    {
        slotDirty[s].store (isDirty);
        nonParameterStateChanged.store (true);
        rtAsync.request();
    }
}

void TonvikAudioProcessor::captureBaseline (int slot)
{
    const juce::ScopedLock sl (stateLock);
    const auto s = slotIndex (slot);

    // Raised before the values are overwritten, so that parameter changes arriving meanwhile are
    // not compared with a half-written baseline.
    raiseDirtyIgnoreWindow (captureIgnoreMs);

    for (size_t i = 0; i < trackedParams.size(); ++i)
        baselines[s][i].store (trackedParams[i] != nullptr ? tonvik::state::clampBaselineValue (trackedParams[i]->getValue()) : 0.0f);

    cabUserBaseline[s] = userCabs.createBaselineText();
    // Set after the values, because noteTrackedParameterChange reads them without the lock as soon
    // as it sees this flag.
    slotHasBaseline[s].store (true);
    dirtyMask[s].store (0);
    slotDirty[s].store (false);

    // Ends the window at once, so that an edit right after the capture counts.
    dirtyIgnoreUntil.store (0);
}

void TonvikAudioProcessor::getSlotBaseline (int slot, std::vector<float>& out)
{
    const juce::ScopedLock sl (stateLock);
    const auto s = slotIndex (slot);

    out.resize (baselines[s].size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = baselines[s][i].load();
}

juce::String TonvikAudioProcessor::formatBaseline (int slot)
{
    const juce::ScopedLock sl (stateLock);
    const auto s = slotIndex (slot);

    juce::StringArray values;
    for (const auto& value : baselines[s])
        values.add (juce::String ((double) value.load(), 9));
    return values.joinIntoString (",");
}
