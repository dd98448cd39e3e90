/*
 * Takes the plug-in's state text out of the settings and later hands it, decoded, to the
 * processor; the key stays absent until a caller puts it back.
 */
#include "plugin/StandalonePluginState.h"

#include "plugin/CheckedStateRestore.h"
#include "state/TaggedXmlBlock.h"

namespace tonvik::plugin
{
std::optional<juce::String> takePluginState (juce::PropertySet& settings)
{
    if (! settings.containsKey (standalonePluginStateKey))
        return std::nullopt;

    auto text = settings.getValue (standalonePluginStateKey);
    settings.removeValue (standalonePluginStateKey);
    return text;
}

bool restorePluginState (juce::AudioProcessor& processor, const juce::String& text)
{
    juce::MemoryBlock block;
    if (! state::decodeBase64Block (text, 1, state::maxStateBlockBytes, block))
        return false;

    // Only this interface can report a refusal; for other processors, true means just that the
    // text decoded.
    if (auto* checked = dynamic_cast<CheckedStateRestore*> (&processor))
        return checked->restoreStateInformation (block.getData(), (int) block.getSize());

    processor.setStateInformation (block.getData(), (int) block.getSize());
    return true;
}
} // namespace tonvik::plugin
