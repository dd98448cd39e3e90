/*
 * Gives the editor tests their cab material: user libraries installed from memory, a listener that
 * counts host gestures, and a search for a cab's selector. A library goes through request, stored
 * result and apply in one call, so it is in use when installUserIRs returns.
 */
#pragma once

#include "cabpanel/CabSelector.h"

#include "editor/AlignmentFixtures.h"
#include "plugin/TonvikAudioProcessor.h"

#include <gtest/gtest.h>

#include <map>

namespace tonvik::test
{
/** Publishes `irs` as cab `cab`'s user library, playing IR `selected`. */
inline void installUserIRs (TonvikAudioProcessor& processor, int cab, const std::vector<std::vector<float>>& irs,
                            double rate, int selected = 1, const juce::StringArray& names = {})
{
    auto& libs = processor.userCabs;
    // The libraries take this index, while getSlot below takes the cab number itself.
    const auto c = UserCabLibraries::cabIndexFor (cab);
    UserCabLibraries::LoadResultPtr result (new UserCabLibraries::LoadResult());
    // The result carries the generation of a request made just before it, and storeResult must
    // accept it.
    result->generation = libs.beginRequest (c);
    result->ok = true;
    result->fromImport = true;
    result->contents.selected = selected;
    for (size_t i = 0; i < irs.size(); ++i)
    {
        CabCore::UserIRBank::IR ir;
        ir.buffer = toBuffer (irs[i]);
        ir.sampleRate = rate;
        // Names may be fewer than IRs: with only Room A given for three, the others become ir2 and
        // ir3.
        ir.name = (int) i < names.size() ? names[(int) i] : "ir" + juce::String ((int) i + 1);
        ir.path = "/irs/" + ir.name + ".wav";
        result->contents.paths.add (ir.path);
        result->contents.irs.push_back (std::move (ir));
    }
    // ASSERT returns from this helper only, so a caller goes on after a failure.
    ASSERT_TRUE (libs.storeResult (c, std::move (result)));
    libs.applyPendingResults();
    ASSERT_EQ (processor.cabEngines[0].getSlot (cab).getUserIndex(), selected);
}

/** Counts host gestures per parameter index. */
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    // A parameter without gestures has no entry, so empty maps mean none at all. Reading through
    // [] adds a zero entry.
    std::map<int, int> begins, ends;
};

/** The selector of `cab` (1 or 2) anywhere below `parent`. */
inline vik::CabSelector* findSelector (juce::Component& parent, int cab)
{
    if (auto* s = dynamic_cast<vik::CabSelector*> (&parent); s != nullptr && s->cabNumber == cab)
        return s;
    for (auto* child : parent.getChildren())
        if (auto* found = findSelector (*child, cab))
            return found;
    return nullptr;
}

/** `count` short user IRs named ir1, ir2, ... */
inline std::vector<std::vector<float>> someUserIRs (int count)
{
    std::vector<std::vector<float>> irs;
    // The first and last arguments change with each IR: 0 and 11, then 5 and 12, then 10 and 13.
    for (int i = 0; i < count; ++i)
        irs.push_back (offsetIR (i * 5, 1.0f, 600, 11 + i));
    return irs;
}
} // namespace tonvik::test
