#pragma once

#include <juce_graphics/juce_graphics.h>

class UserCabLibraries;

/** Sizes, placement and pick guard of a cab's menu. */
namespace tonvik::cabmenu
{
inline constexpr int rowHeight = 28;
inline constexpr int maxListHeight = 280;   // ten rows; longer lists scroll
inline constexpr int contentPadding = 8;
inline constexpr int gap = 6;
inline constexpr int headerHeight = 64;

/** Rows ahead of the IR names: "Select User IRs", "Reload Factory IRs" and a separator. */
inline constexpr int actionRows = 3;

inline const juce::String selectUserIRsRow { "Select User IRs" };
inline const juce::String reloadFactoryRow { "Reload Factory IRs" };

int listHeight (int numRows) noexcept;

/** Where the menu of a selector goes, in editor coordinates: below the selector, or
    above it when it would pass the editor's bottom edge, never over the header. */
juce::Rectangle<int> placeMenu (juce::Rectangle<int> selectorInEditor, int editorHeight, int numRows) noexcept;

/** What the cab's list showed when the menu was built. A pick made after it changed
    (a library finished loading, a revert, a restore) refers to another list. */
struct ListState
{
    bool userMode = false;
    int bankVersion = 0;

    static ListState of (const UserCabLibraries& libraries, int cab) noexcept;

    bool operator== (const ListState& other) const noexcept
    {
        return userMode == other.userMode && bankVersion == other.bankVersion;
    }
    bool operator!= (const ListState& other) const noexcept { return ! operator== (other); }
};
} // namespace tonvik::cabmenu
