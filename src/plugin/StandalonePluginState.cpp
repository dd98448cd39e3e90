#include "plugin/StandalonePluginState.h"

#include "state/TaggedXmlBlock.h"

namespace tonvik::plugin
{
bool dropUndecodablePluginState (juce::PropertiesFile& settings)
{
    if (! settings.containsKey (standalonePluginStateKey))
        return false;

    juce::MemoryBlock unused;
    if (state::decodeBase64Block (settings.getValue (standalonePluginStateKey), 1, state::maxStateBlockBytes, unused))
        return false;

    settings.removeValue (standalonePluginStateKey);
    return true;
}
} // namespace tonvik::plugin
