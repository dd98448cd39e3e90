#include "irlibrary/UserCabsTree.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>

#include <strings.h>

namespace tonvik::userir
{
namespace
{
const juce::Identifier userCabsType ("USER_CABS");
const juce::Identifier cabType ("CAB");
const juce::Identifier irType ("IR");
const juce::Identifier slotProperty ("slot");
const juce::Identifier selectedProperty ("selected");
const juce::Identifier pathProperty ("path");

/** Only the canonical decimal text of a non-negative int: no sign, no leading zero, no overflow. */
bool parseCanonicalCount (const juce::String& text, int& value)
{
    if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 10)
        return false;

    const auto wide = text.getLargeIntValue();
    if (wide > std::numeric_limits<int>::max())
        return false;

    value = (int) wide;
    return juce::String (value) == text;
}

/** Whether the path names a WAV or AIFF file, as a File of it tells. The File parses the whole
    path, which the largest libraries make slow; where that parsing leaves the path's last part
    as it is (an absolute or "~/" path, no "./", no trailing separator) and the part ends in
    ASCII letters or dots, the extension is read off the text instead. */
bool hasIRFileExtension (const juce::String& path)
{
    const auto* raw = path.toRawUTF8();
    const auto bytes = std::strlen (raw);
    const bool lastPartKept = bytes >= 5 && (raw[0] == '/' || (raw[0] == '~' && raw[1] == '/'))
                              && raw[bytes - 1] != '/' && memmem (raw, bytes, "./", 2) == nullptr;
    const auto isAscii = [] (char c) { return (unsigned char) c < 0x80; };
    if (lastPartKept && std::all_of (raw + bytes - 4, raw + bytes, isAscii))
    {
        // A character of more than one byte never compares equal to the dot.
        const auto endsWith = [raw, bytes, isAscii] (const char* extension)
        {
            const auto n = std::strlen (extension);
            return isAscii (raw[bytes - n]) && strncasecmp (raw + bytes - n, extension, n) == 0;
        };
        return endsWith (".wav") || endsWith (".aif") || endsWith (".aiff");
    }
    return juce::File (path).hasFileExtension (irFileExtensions);
}

bool isAcceptablePath (const juce::String& path)
{
    if (path.length() > maxPathLength)
        return false;

    const auto first = path[0];
    if (first != '~' && first != '/')
        return false;

    return hasIRFileExtension (path);
}

bool parseCab (const juce::ValueTree& cab, UserCabsState& out, std::array<bool, 2>& seen)
{
    const auto slotText = cab.getProperty (slotProperty).toString();

    if (! cab.hasType (cabType))
        return false;
    if (slotText != "1" && slotText != "2")
        return false;

    const auto index = slotText == "2" ? 1 : 0;
    if (seen[(size_t) index])
        return false;
    if (cab.getNumChildren() > maxIRsPerCab)
        return false;
    seen[(size_t) index] = true;

    auto& library = out.cab[(size_t) index];
    if (! parseCanonicalCount (cab.getProperty (selectedProperty).toString(), library.selected))
        return false;

    // Views of the paths' own text, kept alive by the library.
    std::unordered_set<std::string_view> pathsSeen;
    for (const auto& entry : cab)
    {
        const auto path = entry.getProperty (pathProperty).toString();

        if (! entry.hasType (irType) || entry.getNumChildren() != 0)
            return false;
        if (! isAcceptablePath (path))
            return false;

        library.paths.add (path);
        const auto* text = library.paths.getReference (library.paths.size() - 1).toRawUTF8();
        if (! pathsSeen.insert (std::string_view (text, std::strlen (text))).second)
            return false;
    }

    const auto n = library.paths.size();
    return library.selected <= n && (library.selected > 0 || n == 0);
}
} // namespace

juce::ValueTree buildUserCabsTree (const UserCabsState& state)
{
    return buildUserCabsTree (state, userCabsType);
}

juce::ValueTree buildUserCabsTree (const UserCabsState& state, const juce::Identifier& type)
{
    juce::ValueTree root (type);

    for (int i = 0; i < 2; ++i)
    {
        const auto& library = state.cab[(size_t) i];
        juce::ValueTree cab (cabType);
        cab.setProperty (slotProperty, i + 1, nullptr);
        cab.setProperty (selectedProperty, library.selected, nullptr);

        for (const auto& path : library.paths)
        {
            juce::ValueTree entry (irType);
            entry.setProperty (pathProperty, path, nullptr);
            cab.appendChild (entry, nullptr);
        }

        root.appendChild (cab, nullptr);
    }

    return root;
}

bool parseUserCabs (const juce::ValueTree& tree, UserCabsState& out)
{
    for (auto& library : out.cab)
        library = {};

    juce::ValueTree root;
    int found = 0;
    for (const auto& child : tree)
    {
        if (child.hasType (userCabsType))
        {
            root = child;
            ++found;
        }
    }

    if (found == 0)
        return true;
    return found == 1 && parseUserCabsNode (root, out);
}

bool parseUserCabsNode (const juce::ValueTree& node, UserCabsState& out)
{
    for (auto& library : out.cab)
        library = {};

    if (node.getNumChildren() != 2)
        return false;

    std::array<bool, 2> seen { { false, false } };
    for (const auto& cab : node)
        if (! parseCab (cab, out, seen))
            return false;

    return true;
}

void writeUserCabsInto (juce::ValueTree& state, const UserCabsState& libraries)
{
    if (! state.isValid())
        return;

    const auto existing = state.getChildWithName (userCabsType);
    if (existing.isValid())
        state.removeChild (existing, nullptr);

    state.appendChild (buildUserCabsTree (libraries), nullptr);
}

namespace
{
/** Which ASCII characters the framework's XML writer puts into an attribute as they are: asked
    of the writer itself, so that the text below stays the same as its own. */
const std::array<bool, 128>& charactersWrittenAsThemselves()
{
    static const auto table = []
    {
        std::array<bool, 128> plain {};
        const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
        for (int c = 1; c < 128; ++c)
        {
            const auto character = juce::String::charToString ((juce::juce_wchar) c);
            juce::XmlElement probe ("a");
            probe.setAttribute ("v", character);
            plain[(size_t) c] = probe.toString (format) == "<a v=\"" + character + "\"/>";
        }
        return plain;
    }();
    return table;
}

void appendAttributeText (std::string& out, const juce::String& value)
{
    const auto& plain = charactersWrittenAsThemselves();
    for (auto p = value.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c > 0 && c < 128 && plain[(size_t) c])
            out.push_back ((char) c);
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '<')
            out += "&lt;";
        else
        {
            char reference[16];
            auto* end = reference + sizeof (reference);
            auto* d = end;
            *--d = ';';
            for (auto n = (juce::uint32) c; d == end - 1 || n != 0; n /= 10)
                *--d = (char) ('0' + n % 10);
            *--d = '#';
            *--d = '&';
            out.append (d, (size_t) (end - d));
        }
    }
}
} // namespace

juce::String userCabsText (const UserCabsState& libraries)
{
    // The text the framework writes for buildUserCabsTree (libraries) in its default format,
    // written here in one pass: the framework's writer puts out one byte at a time, which
    // the largest libraries make take a quarter of a second each time.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<USER_CABS>";
    size_t pathBytes = 0;
    for (const auto& library : libraries.cab)
        for (const auto& path : library.paths)
            pathBytes += std::strlen (path.toRawUTF8()) + 24;
    text.reserve (text.size() + 4 * pathBytes + 128);
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& library = libraries.cab[i];
        text += "\r\n  <CAB slot=\"" + std::to_string (i + 1) + "\" selected=\"" + std::to_string (library.selected) + "\"";
        if (library.paths.isEmpty())
        {
            text += "/>";
            continue;
        }
        text += ">";
        for (const auto& path : library.paths)
        {
            text += "\r\n    <IR path=\"";
            appendAttributeText (text, path);
            text += "\"/>";
        }
        text += "\r\n  </CAB>";
    }
    text += "\r\n</USER_CABS>\r\n";
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
} // namespace tonvik::userir
