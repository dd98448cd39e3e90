// A slot's user-library baseline is stored in the form that keeps it smallest and read back in
// every form a slot may hold it.
#include "irlibrary/UserCabsTree.h"
#include "state/SlotBaseline.h"
#include "state/StateKeys.h"

#include <gtest/gtest.h>

namespace
{
using namespace tonvik::state;
using tonvik::userir::UserCabsState;

// Fills only the first cab and leaves the rest of the state as constructed. `selected` becomes 1
// when at least one path is given and 0 for an empty list.
UserCabsState librariesOf (std::initializer_list<const char*> cab1Paths)
{
    UserCabsState libraries;
    for (const auto* path : cab1Paths)
        libraries.cab[0].paths.add (juce::CharPointer_UTF8 (path));
    libraries.cab[0].selected = cab1Paths.size() > 0 ? 1 : 0;
    return libraries;
}

// The slot ends up with two children, one parameter and the libraries, and no baseline in either
// form. The child counts checked below build on that two.
juce::ValueTree slotHolding (const UserCabsState& libraries)
{
    juce::ValueTree slot ("tonvikParams");
    slot.appendChild (juce::ValueTree (paramType, { { idProp, "push" }, { valueProp, 10 } }), nullptr);
    tonvik::userir::writeUserCabsInto (slot, libraries);
    return slot;
}
} // namespace

TEST (SlotBaseline, StoredInTheSmallestFormAndReadBackAsItWas)
{
    // The second path holds a non-ASCII letter, an ampersand, quotes and angle brackets, so the
    // trip through XML below has to escape and restore them.
    const auto live = librariesOf ({ "/irs/a.wav", "/irs/\xd0\x96 & \"<b>\".wav" });
    const auto other = librariesOf ({ "/old/\xd0\x96\xd0\xb8.wav" });

    // `child` and `property` say which form must remain after storing. Both are false when the
    // baseline equals the slot's own libraries, since reading then falls back to those. The last
    // case names the same libraries as `other`, but its text differs, so it must be kept word for
    // word as a property.
    const struct
    {
        const char* name;
        juce::String baseline;
        bool child, property;
    } cases[] = {
        { "the slot's own libraries", tonvik::userir::userCabsText (live), false, false },
        { "other libraries", tonvik::userir::userCabsText (other), true, false },
        { "no libraries", tonvik::userir::userCabsText ({}), true, false },
        { "a text of no libraries", "pasted libraries", false, true },
        { "libraries in another layout", tonvik::userir::userCabsText (other).replace ("\r\n", "\n"), false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto slot = slotHolding (live);
        // Both forms are planted first, so storing also has to clear the one it does not use;
        // otherwise an outdated baseline would stay behind.
        slot.setProperty (cabUserBaselineProp, "stale", nullptr);
        slot.appendChild (tonvik::userir::buildUserCabsTree (other, cabUserBaselineType), nullptr);

        storeSlotBaseline (slot, c.baseline);
        EXPECT_EQ (slot.getChildWithName (cabUserBaselineType).isValid(), c.child);
        EXPECT_EQ (slot.hasProperty (cabUserBaselineProp), c.property);
        EXPECT_EQ (slot.getNumChildren(), c.child ? 3 : 2);
        EXPECT_EQ (slotBaselineText (slot), c.baseline);

        // What the slot's XML reads as, the same.
        const auto xml = slot.createXml();
        EXPECT_EQ (slotBaselineText (juce::ValueTree::fromXml (*xml)), c.baseline);

        removeSlotBaselineChild (slot);
        EXPECT_FALSE (slot.getChildWithName (cabUserBaselineType).isValid());
    }
}

TEST (SlotBaseline, EarlierFormsAreRead)
{
    const auto live = librariesOf ({ "/irs/a.wav" });
    auto slot = slotHolding (live);
    EXPECT_EQ (slotBaselineText (slot), tonvik::userir::userCabsText (live));

    // The property takes precedence over the slot's own libraries, which are still there.
    slot.setProperty (cabUserBaselineProp, "libraries at baseline", nullptr);
    EXPECT_EQ (slotBaselineText (slot), "libraries at baseline");
}
