/*
 * Reads the bundle's TTL files as text and picks the parameter descriptions out of them by
 * searching for fixed strings, not with a Turtle parser. It therefore relies on the layout of the
 * file: a blank line between subjects, the subject alone on its first line, and a label ahead of
 * the value in each scale point.
 */
#include "Lv2Ttl.h"

#include "HostingSupport.h"

namespace tonvik::hosting
{
namespace
{
// The text between the key and the next ";" or " .". A missing key gives an empty string, which
// the callers' getDoubleValue turns into 0.0.
juce::String valueAfter (const juce::String& block, const juce::String& key)
{
    return block.fromFirstOccurrenceOf (key, false, false).upToFirstOccurrenceOf (";", false, false).upToFirstOccurrenceOf (" .", false, false).trim();
}
} // namespace

juce::String readBundleTtl (const juce::String& name)
{
    return lv2Folder().getChildFile ("Tonvik.lv2/" + name + ".ttl").loadFileAsString();
}

std::vector<TtlParameter> readTtlParameters()
{
    const auto text = readBundleTtl ("dsp");
    std::vector<TtlParameter> parameters;
    juce::StringArray blocks;
    for (auto rest = text; rest.isNotEmpty(); rest = rest.fromFirstOccurrenceOf ("\n\n", false, false))
        blocks.add (rest.upToFirstOccurrenceOf ("\n\n", false, false));
    for (auto block : blocks)
    {
        block = block.trim();
        if (! block.startsWith ("plug:") || ! block.contains ("a lv2:Parameter"))
            continue;
        TtlParameter p;
        p.text = block;
        p.id = block.fromFirstOccurrenceOf ("plug:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
        p.name = block.fromFirstOccurrenceOf ("rdfs:label \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        p.range = valueAfter (block, "rdfs:range");
        p.defaultValue = valueAfter (block, "lv2:default").getDoubleValue();
        p.minimum = valueAfter (block, "lv2:minimum").getDoubleValue();
        p.maximum = valueAfter (block, "lv2:maximum").getDoubleValue();
        auto rest = block.fromFirstOccurrenceOf ("lv2:scalePoint", false, false);
        while (rest.contains ("rdfs:label"))
        {
            const auto label = rest.fromFirstOccurrenceOf ("rdfs:label \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            rest = rest.fromFirstOccurrenceOf ("rdfs:label", false, false);
            p.scalePoints.push_back ({ label, valueAfter (rest, "rdf:value").getDoubleValue() });
            // Moves past this point's closing bracket, so the next round finds the label of the
            // following point; without a further label the loop ends.
            rest = rest.fromFirstOccurrenceOf ("]", false, false);
        }
        parameters.push_back (p);
    }
    return parameters;
}
} // namespace tonvik::hosting
