#include "state/XmlAttributeCheck.h"

#include <algorithm>
#include <vector>

namespace tonvik::state
{
namespace
{
// Our trees carry at most three attributes on any element.
constexpr int maxAttributesPerElement = 16;
} // namespace

bool hasDistinctPlainAttributes (const juce::XmlElement& xml)
{
    std::vector<const juce::XmlElement*> pending { &xml };
    std::vector<juce::String> names;

    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();

        // Attributes sit in a linked list: bound their number before reading them by index.
        const auto numAttributes = element->getNumAttributes();
        if (numAttributes > maxAttributesPerElement)
            return false;

        names.clear();
        for (int i = 0; i < numAttributes; ++i)
        {
            const auto& name = element->getAttributeName (i);
            if (name.startsWith ("base64:"))
                return false;
            names.push_back (name);
        }

        std::sort (names.begin(), names.end());
        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return false;

        for (const auto* child : element->getChildIterator())
            pending.push_back (child);
    }
    return true;
}
} // namespace tonvik::state
