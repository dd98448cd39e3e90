/*
 * Works out a cab menu's height and place from the selector's bounds, and reads the list state
 * that later tells whether a pick still fits.
 */
#include "editor/CabMenuLayout.h"

#include "irlibrary/UserCabLibraries.h"

namespace tonvik::cabmenu
{
int listHeight (int numRows) noexcept
{
    return juce::jmin (rowHeight * juce::jmax (0, numRows), maxListHeight);
}

juce::Rectangle<int> placeMenu (juce::Rectangle<int> selector, int editorHeight, int numRows) noexcept
{
    const int list = listHeight (numRows);
    int top = selector.getBottom() + gap;
    // With 3 rows, a selector from y 400 to 430 gives 436 + 84 + 8 = 528; in an editor 500 high
    // the menu goes to 400 - 84 - 8 - 6 = 302.
    if (top + list + contentPadding > editorHeight)
        top = juce::jmax (headerHeight, selector.getY() - list - contentPadding - gap);
    return { selector.getX(), top, selector.getWidth(), list + contentPadding };
}

ListState ListState::of (const UserCabLibraries& libraries, int cab) noexcept
{
    const auto c = (size_t) UserCabLibraries::cabIndexFor (cab);
    return { libraries.activeIndex[c].load() > 0, libraries.banks[c].version.load() };
}
} // namespace tonvik::cabmenu
