/*
 * Keeps the show items in one map by name, which ShowItem constructors fill before main() and the
 * snapshot tool then looks up and lists.
 */
#include "ShowItems.h"

#include <iostream>
#include <map>

namespace tonvik::snapshot
{
namespace
{
struct Entry
{
    juce::String description;
    ShowFunction show;
};

std::map<juce::String, Entry>& registry()
{
    // A local static is built on first use, so it exists even when a ShowItem in another source
    // file is constructed first.
    static std::map<juce::String, Entry> items;
    return items;
}
} // namespace

ShowItem::ShowItem (const char* name, const char* description, ShowFunction show)
{
    // emplace keeps the first entry of a name; a duplicate is reported and dropped.
    if (! registry().emplace (name, Entry { description, std::move (show) }).second)
        std::cerr << "tonvik_snapshot: show item registered twice: " << name << std::endl;
}

const ShowFunction* findShowItem (const juce::String& name)
{
    const auto found = registry().find (name);
    return found != registry().end() ? &found->second.show : nullptr;
}

juce::StringArray describeShowItems()
{
    juce::StringArray lines;
    for (const auto& [name, entry] : registry())
        lines.add (name + ": " + entry.description);
    return lines;
}
} // namespace tonvik::snapshot
