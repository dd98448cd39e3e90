#include "state/UserCabsPart.h"

#if __has_include("irlibrary/UserCabsTree.h")
 #include "irlibrary/UserCabsTree.h"

namespace tonvik::state
{
bool hasValidUserCabsPart (const juce::ValueTree& tree)
{
    userir::UserCabsState libraries;
    return userir::parseUserCabs (tree, libraries);
}

juce::String userCabsPartText (const juce::ValueTree& tree)
{
    userir::UserCabsState libraries;
    return userir::parseUserCabs (tree, libraries) ? userir::userCabsText (libraries) : juce::String();
}
} // namespace tonvik::state

#else
// Builds without the user-library reader check the same rules here.

#include <array>

namespace tonvik::state
{
namespace
{
constexpr int maxIRsPerCab = 512;
constexpr int maxPathLength = 2048;

struct CabPart
{
    juce::StringArray paths;
    int selected = 0;
};

bool hasUserIRExtension (const juce::String& path)
{
    const auto name = path.fromLastOccurrenceOf ("/", false, false);
    if (! name.containsChar ('.'))
        return false;
    const auto extension = name.fromLastOccurrenceOf (".", false, false);
    return extension.equalsIgnoreCase ("wav") || extension.equalsIgnoreCase ("aif") || extension.equalsIgnoreCase ("aiff");
}

bool parse (const juce::ValueTree& tree, std::array<CabPart, 2>& cabs)
{
    static const juce::Identifier userCabs ("USER_CABS"), cab ("CAB"), ir ("IR");

    juce::ValueTree root;
    int count = 0;
    for (const auto& child : tree)
    {
        if (child.hasType (userCabs))
        {
            root = child;
            ++count;
        }
    }

    if (count == 0)
        return true;
    if (count > 1 || root.getNumChildren() != 2)
        return false;

    std::array<bool, 2> seen { false, false };

    for (const auto& cabNode : root)
    {
        const auto slotText = cabNode["slot"].toString();
        if (! cabNode.hasType (cab) || (slotText != "1" && slotText != "2"))
            return false;

        const auto s = (size_t) (slotText.getIntValue() - 1);
        if (seen[s] || cabNode.getNumChildren() > maxIRsPerCab)
            return false;
        seen[s] = true;

        const auto selectedText = cabNode["selected"].toString();
        if (selectedText.isEmpty() || ! selectedText.containsOnly ("0123456789"))
            return false;
        const auto selected = selectedText.getIntValue();
        if (juce::String (selected) != selectedText)
            return false;

        auto& part = cabs[s];
        part.selected = selected;

        for (const auto& irNode : cabNode)
        {
            const auto path = irNode["path"].toString();
            if (! irNode.hasType (ir) || irNode.getNumChildren() != 0
                || path.length() > maxPathLength
                || ! (path.startsWithChar ('~') || path.startsWithChar ('/'))
                || ! hasUserIRExtension (path)
                || part.paths.contains (path))
                return false;
            part.paths.add (path);
        }

        if (selected > part.paths.size() || (selected == 0 && ! part.paths.isEmpty()))
            return false;
    }

    return true;
}
} // namespace

bool hasValidUserCabsPart (const juce::ValueTree& tree)
{
    std::array<CabPart, 2> cabs;
    return parse (tree, cabs);
}

juce::String userCabsPartText (const juce::ValueTree& tree)
{
    std::array<CabPart, 2> cabs;
    if (! parse (tree, cabs))
        return {};

    juce::ValueTree root ("USER_CABS");
    for (int s = 0; s < 2; ++s)
    {
        juce::ValueTree cabNode ("CAB");
        cabNode.setProperty ("slot", s + 1, nullptr);
        cabNode.setProperty ("selected", cabs[(size_t) s].selected, nullptr);
        for (const auto& path : cabs[(size_t) s].paths)
            cabNode.appendChild (juce::ValueTree ("IR", { { "path", path } }), nullptr);
        root.appendChild (cabNode, nullptr);
    }

    if (auto xml = root.createXml())
        return xml->toString();
    return {};
}
} // namespace tonvik::state
#endif
