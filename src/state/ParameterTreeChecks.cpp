/*
 * Checks saved parameter state and brings it into a canonical form. isPlausibleXml scans raw bytes
 * before any tree exists, bounding nesting and entity work; validateStateTree judges the parsed
 * element without changing it; normaliseStateTree builds a ValueTree with legal values and
 * filled-in defaults. Both tree functions read numbers through parseStrictNumber, so they accept
 * the same spellings. The remaining functions edit or collect parameter entries in a ValueTree.
 */
#include "state/ParameterTreeChecks.h"
#include "state/ByteScan.h"

#include "state/SlotBaseline.h"
#include "state/UserCabsPart.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>
#include "state/StateKeys.h"

namespace tonvik::state
{
namespace
{
const juce::Identifier userCabsType ("USER_CABS");

/** Index just behind `terminator` searched from `from`, or 0 when it does not occur. */
size_t endOfTerminator (const juce::uint8* bytes, size_t length, size_t from, const char* terminator)
{
    const auto n = std::strlen (terminator);
    for (auto i = from; i + n <= length; ++i)
        if (std::memcmp (bytes + i, terminator, n) == 0)
            return i + n;
    // 0 cannot be mistaken for a match, since a match ends at least the terminator's length into
    // the text.
    return 0;
}

bool isLegacyId (const juce::String& id)
{
    for (const auto* legacy : legacyParamIds)
        if (id == legacy)
            return true;
    return false;
}

// Recurses once per level of nesting, so its stack use follows the depth of the tree.
bool containsTextAnywhere (const juce::XmlElement& xml)
{
    for (const auto* child : xml.getChildIterator())
        if (child->isTextElement() || containsTextAnywhere (*child))
            return true;
    return false;
}

bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }
} // namespace

//==============================================================================
bool isPlausibleXml (const juce::uint8* bytes, size_t length, int maxElementDepth)
{
    // Each call of this overload starts with the full allowance; callers of the other one can
    // share a single allowance between several texts.
    auto entityWorkLeft = maxEntityExpansionWork;
    return isPlausibleXml (bytes, length, maxElementDepth, entityWorkLeft);
}

// Jumps from one "<" to the next, skipping comments, CDATA and processing instructions whole, and
// counts open elements. The text passes when it ends with the count back at zero. Tag names are
// not compared. `entityWorkLeft` is reduced as values are scanned, also when the text is refused
// later on.
bool isPlausibleXml (const juce::uint8* bytes, size_t length, int maxElementDepth, size_t& entityWorkLeft)
{
    // Null bytes are accepted only as an empty text.
    if (bytes == nullptr)
        return length == 0;

    size_t p = 0;
    int depth = 0;

    for (;;)
    {
        const auto* found = static_cast<const juce::uint8*> (std::memchr (bytes + p, '<', length - p));
        if (found == nullptr)
            return depth == 0;

        const auto a = (size_t) (found - bytes);

        const char* terminator = nullptr;
        size_t searchFrom = 0;
        // The search starts behind the opening mark so that the two cannot overlap: in "<!-->" a
        // search from the third character would find "-->" and take the comment as closed.
        if (bytesStartWith (bytes, length, a, "<!--"))            { terminator = "-->"; searchFrom = a + 4; }
        else if (bytesStartWith (bytes, length, a, "<![CDATA["))  { terminator = "]]>"; searchFrom = a + 9; }
        else if (bytesStartWith (bytes, length, a, "<?"))         { terminator = "?>";  searchFrom = a + 2; }

        if (terminator != nullptr)
        {
            const auto behind = endOfTerminator (bytes, length, searchFrom, terminator);
            if (behind == 0)
                return false;
            p = behind;
            if (p >= length)
                return depth == 0;
            continue;
        }

        // Comments and CDATA were handled above, so this refuses the other declarations, such as a
        // DOCTYPE with its entity definitions.
        if (bytesStartWith (bytes, length, a, "<!"))
            return false;

        const bool closing = bytesStartWith (bytes, length, a, "</");
        // While `quote` is set, "<" and ">" belong to an attribute value and neither end the tag
        // nor make it invalid; only the same quotation mark closes the value.
        juce::uint8 quote = 0;
        size_t e = 0;
        bool ended = false;
        size_t valueStart = 0, references = 0;

        for (auto i = a + 1; i < length; ++i)
        {
            const auto c = bytes[i];
            if (quote != 0)
            {
                if (c == '&')
                    ++references;
                else if (c == quote)
                {
                    quote = 0;
                    // The parser copies the text so far for each reference, so the cost is
                    // estimated as references times length, counting the opening quotation mark. A
                    // value of eight characters with two references costs 2 * 9 = 18. Comparing
                    // before subtracting keeps the unsigned allowance from wrapping.
                    const auto work = references * (i - valueStart);
                    if (work > entityWorkLeft)
                        return false;
                    entityWorkLeft -= work;
                }
                continue;
            }
            if (c == '"' || c == '\'')
            {
                quote = c;
                valueStart = i;
                references = 0;
            }
            else if (c == '<')
                return false;
            else if (c == '>')
            {
                e = i;
                ended = true;
                break;
            }
        }

        if (! ended)
            return false;

        if (closing)
            --depth;
        else if (bytes[e - 1] == '/')
        {
            // A self-closing element leaves the count alone but still takes up a level. With a
            // limit of 2, one inside two open elements is refused, just as the form with separate
            // tags would be.
            if (depth >= maxElementDepth)
                return false;
        }
        else
            ++depth;

        // A negative count means a closing tag came with no element open.
        if (depth < 0 || depth > maxElementDepth)
            return false;

        p = e + 1;
        // Stops here so that the next search always starts inside the text.
        if (p >= length)
            return depth == 0;
    }
}

//==============================================================================
bool parseStrictNumber (const juce::String& text, double& out)
{
    // Beyond this the value is 0 or infinite anyway; refusing early keeps the reader cheap.
    constexpr long maxExponentMagnitude = 9999;

    // Surrounding whitespace is dropped; whatever else is not part of the number makes the text
    // invalid.
    const auto trimmed = text.trim();
    auto s = trimmed.getCharPointer();

    // The sign is taken off here and applied at the end, because from_chars does not accept a
    // leading plus.
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = (s.getAndAdvance() == '-');

    const auto numberStart = s;
    int intDigits = 0, fracDigits = 0;
    int firstSignificant = -1; // position among all mantissa digits

    // Counts one run of digits and notes where the first nonzero digit stands, counted across both
    // sides of the point. In "0.05" that is position 2, with one integer digit.
    auto takeDigits = [&] (int& count)
    {
        while (isDigit (*s))
        {
            if (s.getAndAdvance() != '0' && firstSignificant < 0)
                firstSignificant = intDigits + fracDigits;
            ++count;
        }
    };

    takeDigits (intDigits);
    if (*s == '.')
    {
        ++s;
        takeDigits (fracDigits);
    }
    // "5." and ".5" pass, a lone "." does not.
    if (intDigits + fracDigits == 0)
        return false;

    long exponent = 0;
    if (*s == 'e' || *s == 'E')
    {
        ++s;
        bool negativeExponent = false;
        if (*s == '+' || *s == '-')
            negativeExponent = (s.getAndAdvance() == '-');
        if (! isDigit (*s))
            return false;
        while (isDigit (*s))
        {
            // Checking after each digit also keeps the exponent from overflowing, however many
            // digits follow.
            exponent = exponent * 10 + (long) (s.getAndAdvance() - '0');
            if (exponent > maxExponentMagnitude)
                return false;
        }
        if (negativeExponent)
            exponent = -exponent;
    }

    if (! s.isEmpty())
        return false;

    // The grammar above admits only ASCII from here on; from_chars ignores the locale.
    const auto body = juce::String (numberStart, s).toStdString();
    double value = 0.0;
    const auto result = std::from_chars (body.data(), body.data() + body.size(), value, std::chars_format::general);

    // from_chars reports overflow and underflow alike and leaves `value` unset by either, so the
    // two are told apart by the size of the leading digit.
    if (result.ec == std::errc::result_out_of_range)
    {
        if (firstSignificant < 0)
            return false;
        // Decimal exponent of the leading significant digit: negative means the value underflowed.
        const long leading = exponent + (firstSignificant < intDigits ? (long) (intDigits - 1 - firstSignificant)
                                                                      : -(long) (firstSignificant - intDigits + 1));
        // For "0.05e-400" this is -400 - 2 = -402, an underflow that becomes 0. For "12e400" it is
        // 400 + 1 = 401, an overflow that is refused.
        if (leading >= 0)
            return false;
        value = 0.0;
    }
    else if (result.ec != std::errc() || result.ptr != body.data() + body.size())
    {
        return false;
    }

    if (negative)
        value = -value;
    if (! std::isfinite (value))
        return false;

    // `out` is written on success alone; after a failure it holds what the caller put there.
    out = value;
    return true;
}

//==============================================================================
bool validateStateTree (const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& parameters)
{
    if (xml.getTagName() != parameters.state.getType().toString())
        return false;

    // A ValueTree has no text nodes; an element holding text is not one of our trees.
    if (containsTextAnywhere (xml))
        return false;

    // Remembers the value first seen for each ID, to compare repeated entries against.
    struct Entry { juce::String id; double value; };
    std::vector<Entry> seen;
    int baselineChildren = 0;

    for (const auto* child : xml.getChildIterator())
    {
        const auto& tag = child->getTagName();

        // Passed over here because the user cabs are checked on the whole tree at the end.
        if (tag == userCabsType.toString())
            continue;

        if (tag == cabUserBaselineType.toString())
        {
            if (++baselineChildren > 1 || ! isValidSlotBaselineChild (*child))
                return false;
            continue;
        }

        if (tag != paramType.toString())
            return false;

        if (child->getNumChildElements() != 0
            || ! child->hasAttribute (idProp.toString())
            || ! child->hasAttribute (valueProp.toString()))
            return false;

        const auto id = child->getStringAttribute (idProp.toString());
        // Legacy IDs are accepted although no parameter has them; normaliseStateTree drops such
        // entries later.
        if (id.isEmpty() || (parameters.getParameter (id) == nullptr && ! isLegacyId (id)))
            return false;

        double value = 0.0;
        if (! parseStrictNumber (child->getStringAttribute (valueProp.toString()), value))
            return false;

        // Distinct IDs are bounded by the parameter set, so this list stays short.
        bool known = false;
        for (const auto& entry : seen)
        {
            if (entry.id == id)
            {
                // A repeated ID is tolerated if the numbers agree. Parsed values are compared, so
                // "1" and "1.0" count as the same, while two different values leave it unclear
                // which is meant.
                if (entry.value != value)
                    return false;
                known = true;
                break;
            }
        }
        if (! known)
            seen.push_back ({ id, value });
    }

    // The conversion to a ValueTree comes last, so it is spared for elements that already failed.
    return hasValidUserCabsPart (juce::ValueTree::fromXml (xml));
}

//==============================================================================
bool normaliseStateTree (juce::ValueTree& tree,
                         juce::AudioProcessorValueTreeState& parameters,
                         const juce::StringArray& excludedIds)
{
    if (! tree.isValid() || tree.getType() != parameters.state.getType())
        return false;

    // Built in one pass, so a tree full of repeated entries costs linear time.
    juce::ValueTree copy (tree.getType());
    copy.copyPropertiesFrom (tree, nullptr);
    juce::StringArray handled;

    for (const auto& child : tree)
    {
        if (! child.hasType (paramType))
        {
            // A ValueTree child can have just one parent, so the copy needs children of its own.
            copy.appendChild (child.createCopy(), nullptr);
            continue;
        }

        const auto id = child[idProp].toString();
        auto* parameter = parameters.getParameter (id);

        // The first entry of an ID wins. Excluded IDs are dropped here and skipped again below, so
        // they get no default either.
        if (parameter == nullptr || excludedIds.contains (id) || handled.contains (id))
            continue;

        double value = 0.0;
        // `tree` has not been touched yet, so a failure leaves the caller's state as it was.
        if (! parseStrictNumber (child[valueProp].toString(), value))
            return false;

        const auto& range = parameter->getNormalisableRange();
        // Limited as a double before the cast: 1e300 becomes the end of the range instead of
        // overflowing a float.
        const auto limited = juce::jlimit ((double) range.start, (double) range.end, value);
        const auto legal = (double) range.snapToLegalValue ((float) limited);

        auto entry = child.createCopy();
        entry.setProperty (valueProp, legal, nullptr);
        copy.appendChild (entry, nullptr);
        handled.add (id);
    }

    for (auto* p : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;

        const auto id = ranged->getParameterID();
        if (excludedIds.contains (id) || handled.contains (id))
            continue;

        // Entries hold plain values, so the normalised default is converted first.
        setParamChildValue (copy, id, (double) ranged->convertFrom0to1 (ranged->getDefaultValue()));
        handled.add (id);
    }

    // Points the caller's handle at the new tree; other handles to the old one keep seeing it
    // unchanged.
    tree = copy;
    return true;
}

//==============================================================================
void setParamChildValue (juce::ValueTree& tree, const juce::String& id, double value)
{
    // A ValueTree is a handle to shared data, so setting a property on `entry` changes the child
    // inside `tree`. If an ID is repeated, the first entry is the one updated.
    juce::ValueTree entry;
    for (const auto& child : tree)
    {
        if (child.hasType (paramType) && child[idProp].toString() == id)
        {
            entry = child;
            break;
        }
    }

    if (! entry.isValid())
    {
        entry = juce::ValueTree (paramType);
        entry.setProperty (idProp, id, nullptr);
        tree.appendChild (entry, nullptr);
    }

    entry.setProperty (valueProp, value, nullptr);
}

// Looks at direct children only and keeps the order of those that remain.
void removeParamEntries (juce::ValueTree& tree, const juce::String& id)
{
    auto matches = [&id] (const juce::ValueTree& child)
    {
        return child.hasType (paramType) && child[idProp].toString() == id;
    };

    int count = 0;
    for (const auto& child : tree)
        if (matches (child))
            ++count;

    if (count == 0)
        return;

    // A few removals are cheap; many would each shift the whole child array.
    constexpr int maxSingleRemovals = 16;
    if (count <= maxSingleRemovals)
    {
        // Runs backwards, so a removal does not shift the indices still to be visited.
        for (int i = tree.getNumChildren(); --i >= 0;)
            if (matches (tree.getChild (i)))
                tree.removeChild (i, nullptr);
        return;
    }

    // The handles in `kept` keep the children alive while the tree is emptied, and they must be
    // detached before they can be appended again.
    juce::Array<juce::ValueTree> kept;
    for (const auto& child : tree)
        if (! matches (child))
            kept.add (child);

    tree.removeAllChildren (nullptr);
    for (const auto& child : kept)
        tree.appendChild (child, nullptr);
}

void stripTransientStateProps (juce::ValueTree& tree)
{
    static const juce::Identifier isStateA ("isStateA");
    if (tree.hasProperty (isStateA))
        tree.removeProperty (isStateA, nullptr);

    removeParamEntries (tree, "bypassOn");
    removeParamEntries (tree, "inputGain");
}

juce::String userCabsTextOfTree (const juce::ValueTree& tree)
{
    return userCabsPartText (tree);
}

// Appends to `out` without clearing it, and includes `tree` itself if it is a parameter entry. The
// collected handles share data with the tree, so edits through them change it.
void collectParamChildren (const juce::ValueTree& tree, juce::Array<juce::ValueTree>& out)
{
    // Iterative, so a deep tree cannot exhaust the stack.
    std::vector<juce::ValueTree> pending { tree };
    while (! pending.empty())
    {
        auto node = pending.back();
        pending.pop_back();

        if (node.hasType (paramType))
            out.add (node);

        // Pushed last to first, so the first child is popped next and entries come out in document
        // order, a node before its descendants and those before its next sibling.
        for (int i = node.getNumChildren(); --i >= 0;)
            pending.push_back (node.getChild (i));
    }
}
} // namespace tonvik::state
