#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>

/** The gates every stored parameter tree (slot, clipboard payload, preset file) passes before it
    reaches the live parameters, and the small tree edits the slot and preset code share.
    Tag and type names are always compared exactly. */
namespace tonvik::state
{
/** IDs that older trees may carry although no parameter has them; they are accepted and dropped. */
inline const std::array<const char*, 2> legacyParamIds { "mix", "inputGain" };

/** Cheap scan of raw XML bytes before parsing: balanced tags, at most `maxElementDepth` nested
    elements (four for a parameter tree), terminated comments, CDATA and processing instructions,
    no document type declarations, and attribute values whose entity references the framework's
    parser can expand in a moment. */
bool isPlausibleXml (const juce::uint8* bytes, size_t length, int maxElementDepth = 4);

/** The framework's parser copies an attribute value's text so far for each entity reference in
    it: the references times the value's length, summed over a document, bound its time. Real
    files stay far below (the longest path, 4096 quotation marks, makes 100 M: a tenth of a
    second at most); a value of a megabyte of references would take minutes. */
inline constexpr size_t maxEntityExpansionWork = (size_t) 1 << 28;

/** As above, the entity work taken from `entityWorkLeft`, which a caller checking several
    documents that are parsed in turn (a file and the XML held in its values) shares among them. */
bool isPlausibleXml (const juce::uint8* bytes, size_t length, int maxElementDepth, size_t& entityWorkLeft);

/** True, with `out` set, when the whole (trimmed) text is one finite decimal number such as
    "-12", ".5", "5." or "2.5E-2". Locale-independent; absurd exponents are refused unread. */
bool parseStrictNumber (const juce::String& text, double& out);

/** Whether a parsed element may be used as a parameter tree of `parameters`. */
bool validateStateTree (const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& parameters);

/** Rewrites `tree` to exactly one legal entry per parameter (minus `excludedIds`), adding defaults
    for missing ones and keeping other children in place. False leaves `tree` untouched. */
bool normaliseStateTree (juce::ValueTree& tree,
                         juce::AudioProcessorValueTreeState& parameters,
                         const juce::StringArray& excludedIds);

/** Sets the value of the entry `id`, appending a new "PARAM" entry when there is none. */
void setParamChildValue (juce::ValueTree& tree, const juce::String& id, double value);

/** Removes every direct "PARAM" child whose "id" equals `id`. */
void removeParamEntries (juce::ValueTree& tree, const juce::String& id);

/** Removes what a stored slot never carries: "isStateA" and the "bypassOn" and "inputGain" entries. */
void stripTransientStateProps (juce::ValueTree& tree);

/** The user-library baseline text of the tree's "USER_CABS" part; empty when that part is malformed. */
juce::String userCabsTextOfTree (const juce::ValueTree& tree);

/** Appends every "PARAM" node of the tree (the tree itself included) in document order. */
void collectParamChildren (const juce::ValueTree& tree, juce::Array<juce::ValueTree>& out);
} // namespace tonvik::state
