/*
 * Checks cab alignment from the button to the readout. Both delays start at 1.5 ms, the align
 * button is clicked, and the result must leave one cab at zero and show the other's delay in its
 * fader. A second click must change nothing.
 */
#include "EditorTestSupport.h"
#include "cabpanel/StripButtons.h"

namespace
{
using namespace tonvik::test;

class EditorAlign : public EditorFixture
{
protected:
    static vik::CabIconButton* findAlignButton (juce::Component& parent)
    {
        if (auto* b = dynamic_cast<vik::CabIconButton*> (&parent); b != nullptr && b->kind == 1)
            return b;
        for (auto* child : parent.getChildren())
            if (auto* found = findAlignButton (*child))
                return found;
        return nullptr;
    }

    float plain (const char* id) { return processor->apvts.getRawParameterValue (id)->load(); }
};
} // namespace

TEST_F (EditorAlign, TheDelayedCabsReadoutShowsTheResult)
{
    // Swapping IRs 1 and 2 puts each of them in either cab. Equal IRs need no delay, so both cabs
    // end at zero.
    for (const auto& [first, second] : { std::pair { 1, 2 }, std::pair { 2, 1 }, std::pair { 3, 3 } })
    {
        SCOPED_TRACE (juce::String (first) + " / " + juce::String (second));
        setPlain ("cab1Index", (float) first);
        setPlain ("cab2Index", (float) second);
        // Starting above zero lets the wait below notice even the result for equal IRs, where 0
        // and 0 would otherwise look like no change.
        setPlain ("cab1Delay", 1.5f);
        setPlain ("cab2Delay", 1.5f);
        auto& e = open();
        auto* align = findAlignButton (e);
        ASSERT_NE (align, nullptr);

        align->triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return plain ("cab1Delay") < 1.5f || plain ("cab2Delay") < 1.5f; }));

        const auto d1 = plain ("cab1Delay"), d2 = plain ("cab2Delay");
        EXPECT_TRUE (d1 == 0.0f || d2 == 0.0f) << "only the earlier cab is delayed";
        // When both delays are zero this falls to cab 2, whose readout then shows +0.000 ms.
        const auto delayedCab = d1 > 0.0f ? 1 : 2;
        auto* readout = delayedCab == 1 ? e.cabView->getCab1DelayFader() : e.cabView->getCab2DelayFader();
        ASSERT_NE (readout, nullptr);
        EXPECT_EQ (readout->overrideText, "+" + juce::String (juce::jmax (d1, d2), 3) + " ms");
        if (first == second)
            EXPECT_EQ (readout->overrideText, "+0.000 ms");

        // Aligning again keeps the result.
        align->triggerClick();
        // triggerClick only posts the click, so without pumping the second alignment would not
        // have run.
        pumpMessagesFor (50);
        EXPECT_FLOAT_EQ (plain ("cab1Delay"), d1);
        EXPECT_FLOAT_EQ (plain ("cab2Delay"), d2);
        close();
    }
}
