#pragma once

// States as large as a user can make them: both slots holding two cabs of the most user IRs,
// every path as long as the limits and a file system allow. Shared by the benchmarks and the
// tests that time refusals against them.
#include "common/TaggedText.h"
#include "irlibrary/UserCabsTree.h"
#include "plugin/TonvikAudioProcessor.h"
#include "state/ParameterTreeChecks.h"

#include <array>

namespace tonvik::largestates
{
/** A path of up to `characters` characters of `alphabet` in turn (a folder every 200), unique
    by `index`, of at most 4095 bytes as a file system takes it. */
inline juce::String libraryPath (const juce::String& alphabet, int characters, int index)
{
    const auto head = "/" + juce::String (index) + "/";
    const auto extension = juce::String (".wav");
    std::array<juce::juce_wchar, 4097> body {};
    int length = 0;
    auto bytes = (int) (head.getNumBytesAsUTF8() + extension.getNumBytesAsUTF8());
    for (int i = 0; head.length() + length + extension.length() < characters; ++i)
    {
        const auto c = (i % 200 == 199) ? juce::juce_wchar ('/') : alphabet[i % alphabet.length()];
        bytes += (int) juce::CharPointer_UTF8::getBytesRequiredFor (c);
        if (bytes > 4095)
            break;
        body[(size_t) length++] = c;
    }
    return head + juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (body.data())))
           + extension;
}

/** Both cabs' libraries full, each path of `alphabet` as long as allowed. */
inline userir::UserCabsState largestLibraries (const juce::String& alphabet, int irsPerCab = userir::maxIRsPerCab)
{
    userir::UserCabsState libraries;
    for (int cab = 0; cab < 2; ++cab)
    {
        for (int i = 0; i < irsPerCab; ++i)
            libraries.cab[(size_t) cab].paths.add (libraryPath (alphabet, userir::maxPathLength, cab * 1000 + i));
        libraries.cab[(size_t) cab].selected = 1;
    }
    return libraries;
}

/** Libraries as large that differ from `libraries` in every path: as they were before every file
    moved to the folders "/old<n>", each path as long as before and no longer in bytes. */
inline userir::UserCabsState movedLibraries (const userir::UserCabsState& libraries)
{
    auto moved = libraries;
    for (auto& cab : moved.cab)
        for (auto& path : cab.paths)
            path = "/old" + path.substring (1, path.length() - 7) + ".wav";
    return moved;
}

/** The state the processor writes with both slots holding `libraries` and `baseline` (when it
    is not null) as their user-library baseline; slot A active. */
inline juce::MemoryBlock stateWithLibraries (TonvikAudioProcessor& processor, const userir::UserCabsState& libraries,
                                             const userir::UserCabsState* baseline = nullptr)
{
    const auto baselineText = userir::userCabsText (baseline != nullptr ? *baseline : libraries);
    for (const int slot : { 1, 0 })
    {
        if (slot == 0)
            processor.selectSlotA();
        else
            processor.selectSlotB();
        auto tree = processor.apvts.copyState();
        userir::writeUserCabsInto (tree, libraries);
        processor.loadSlotTreeIntoLiveState (tree, false);
        processor.cabUserBaseline[(size_t) slot] = baselineText;
        processor.updateDirtyState (slot);
    }

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** The same state as earlier versions wrote it: the framework's XML with every character beyond
    ASCII a reference, and a baseline that differs stored as its text in a property. */
inline juce::MemoryBlock earlierFormStateWithLibraries (TonvikAudioProcessor& processor, const userir::UserCabsState& libraries,
                                             const userir::UserCabsState* baseline = nullptr)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto root = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

    for (const char* tag : { "STATE_A", "STATE_B" })
    {
        auto* element = root->getChildByName (tag);
        juce::MemoryBlock slot;
        slot.fromBase64Encoding (element->getAllSubText().trim());
        const auto slotXml = juce::AudioProcessor::getXmlFromBinary (slot.getData(), (int) slot.getSize());
        auto tree = slotXml != nullptr ? juce::ValueTree::fromXml (*slotXml) : processor.apvts.copyState();
        state::stripTransientStateProps (tree);
        userir::writeUserCabsInto (tree, libraries);
        tree.removeProperty ("cabUserBaseline", nullptr);
        tree.removeChild (tree.getChildWithName ("USER_CABS_BASELINE"), nullptr);
        if (baseline != nullptr && *baseline != libraries)
            tree.setProperty ("cabUserBaseline", userir::userCabsText (*baseline), nullptr);

        slot.reset();
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), slot);
        element->deleteAllTextElements();
        element->addTextElement (slot.toBase64Encoding());
    }

    block.reset();
    juce::AudioProcessor::copyXmlToBinary (*root, block);
    return block;
}

/** A slot of about `bytes` bytes whose one parameter value is entity references and nothing
    else: the worst a slot may hold for the framework's parser, which copies the value for each
    of them; refused, as no number. */
inline juce::MemoryBlock slotOfReferences (size_t bytes)
{
    const juce::String open ("<tonvikParams><PARAM id=\"push\" value=\""), close ("\"/></tonvikParams>");
    return taggedText (open + juce::String::repeatedString ("&amp;", (int) ((bytes - 9 - 64) / 5)) + close);
}

/** The state with its slot `tag` replaced by `slot`, base-64 encoded as the processor writes
    it; the text edited in place, as writing a large state out again takes long. */
inline juce::MemoryBlock stateWithSlot (const juce::MemoryBlock& state, const char* tag, const juce::MemoryBlock& slot)
{
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8,
                                              (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (state.getData()) + 4));
    const auto open = "<" + juce::String (tag) + ">", close = "</" + juce::String (tag) + ">";
    const auto start = text.indexOf (open) + open.length();
    const auto end = text.indexOf (start, close);
    return taggedText (text.substring (0, start) + slot.toBase64Encoding() + text.substring (end));
}
} // namespace tonvik::largestates
