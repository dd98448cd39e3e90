/*
 * Turns a preset name into a file below the preset root and applies a preset file to the live
 * parameters. Construction creates the folders and refreshes the factory presets, using flags that
 * all instances in the process share. A load takes the file through byte, XML and tree checks
 * first, then hands the tree to onLoadState and finally sets the parameters one by one.
 */
#include "state/PresetManager.h"

#include "state/FactoryPresets.h"
#include "state/ParameterTreeChecks.h"
#include "state/RegularFile.h"
#include "state/TaggedXmlBlock.h"
#include "state/XmlAttributeCheck.h"
#include "state/XmlParserGuard.h"

namespace tonvik::state
{
juce::Array<juce::File> presetDataFolders()
{
    return {};
}
} // namespace tonvik::state

namespace
{
juce::File presetRootFor (const juce::String& productFolder)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Zelmora")
        .getChildFile (productFolder)
        .getChildFile ("Presets");
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parametersIn, const juce::String& productFolderIn)
    : parameters (parametersIn),
      presetRoot (presetRootFor (productFolderIn)),
      productFolder (productFolderIn)
{
    presetRoot.createDirectory();
    presetRoot.getChildFile ("Factory").createDirectory();
    presetRoot.getChildFile ("User").createDirectory();

    bool expected = false;
    // The exchange succeeds for one instance per process, so instances created at the same time
    // cannot both run the install.
    if (factoryInstallAttempted.compare_exchange_strong (expected, true))
        tonvik::state::installFactoryPresets (presetRoot);

    factoryInstallFailed.store (! tonvik::state::checkFactoryPresets (presetRoot));
}

juce::File PresetManager::resolvePresetFile (const juce::String& name) const
{
    auto text = name.trim().replaceCharacter ('\\', '/');
    if (text.isEmpty())
        return {};

    // Only an exact trailing ".zlm" is the extension; "x.ZLM" names a preset called "x.ZLM".
    if (text.endsWith (".zlm"))
        text = text.dropLastCharacters (4).trim();

    // JUCE's getChildFile takes a path with a leading slash as absolute on some platforms, which
    // would leave the preset root.
    while (text.startsWithChar ('/'))
        text = text.substring (1);

    // "~" would make JUCE resolve the name from a home folder, possibly another user's.
    if (text.isEmpty() || text.endsWithChar ('/') || text.contains ("..") || text.containsChar (':')
        || text.startsWithChar ('~'))
        return {};

    // Appending keeps dots that belong to the name: "Lead 2.5" becomes "Lead 2.5.zlm".
    const auto fileName = text + ".zlm";

    if (text.containsChar ('/'))
    {
        const auto file = presetRoot.getChildFile (fileName);
        return file.isAChildOf (presetRoot) ? file : juce::File();
    }

    // A bare name prefers an existing user preset; without one, "My Sound" gives "My Sound.zlm"
    // directly below the root, whether or not that file exists.
    const auto userFolder = presetRoot.getChildFile ("User");
    const auto user = userFolder.getChildFile (fileName);
    if (user.existsAsFile() && user.isAChildOf (userFolder))
        return user;

    const auto inRoot = presetRoot.getChildFile (fileName);
    return inRoot.isAChildOf (presetRoot) ? inRoot : juce::File();
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    using namespace tonvik::state;

    juce::MemoryBlock bytes;
    if (! readRegularFileBytes (file, (size_t) maxPresetFileBytes, bytes))
        return false;

    // A user's preset file is outside input: the framework's parser must never see
    // bytes that make it read past its buffer, loop forever or recurse deeply.
    const auto* text = static_cast<const juce::uint8*> (bytes.getData());
    if (! hasAtMostTags (text, bytes.getSize(), maxSlotTreeTags))
        return false;
    const auto xml = parseGuardedXml (text, bytes.getSize(), 4);
    if (xml == nullptr || ! hasDistinctPlainAttributes (*xml) || ! validateStateTree (*xml, parameters))
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return false;
    tree.removeProperty ("isStateA", nullptr);

    if (! normaliseStateTree (tree, parameters, { "bypassOn" }))
        return false;

    // The last step that can refuse the load. It runs after the tree checks and before a parameter
    // is set, so a refusal here leaves the parameters as they were.
    if (onLoadState && ! onLoadState (tree))
        return false;

    if (auto* bypass = parameters.getParameter ("bypassOn"))
        setParamChildValue (tree, "bypassOn", (double) bypass->convertFrom0to1 (bypass->getValue()));

    juce::Array<juce::ValueTree> entries;
    collectParamChildren (tree, entries);

    for (const auto& entry : entries)
    {
        const auto id = entry["id"].toString().trim();
        if (id.isEmpty() || id == "bypassOn")
            continue;

        auto* parameter = parameters.getParameter (id);
        const auto valueText = entry["value"].toString().trim();
        double value = 0.0;
        if (parameter == nullptr || valueText.isEmpty() || ! parseStrictNumber (valueText, value))
            continue;

        // Entries hold values in the parameter's own units while the host call expects 0 to 1:
        // with a linear range of -12 to 12, a stored 6 is sent as 0.75.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
    }

    return true;
}
