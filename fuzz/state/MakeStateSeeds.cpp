// Writes the fuzzer's seed corpus: saved states of processors in different settings, each
// in the three input forms of the harness (whole block, document text, slot tree text).
#include "StateFuzzSupport.h"

#include "common/LargeStates.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
void write (const juce::File& folder, const juce::String& name, tonvik::fuzz::InputMode mode, const void* data, size_t size)
{
    juce::MemoryBlock seed;
    seed.append (&mode, 1);
    seed.append (data, size);
    folder.getChildFile (name).replaceWithData (seed.getData(), seed.getSize());
}

void writeForms (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& block)
{
    using tonvik::fuzz::InputMode;
    write (folder, name + "-block", InputMode::wholeBlock, block.getData(), block.getSize());

    const auto document = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    const auto text = document->toString();
    write (folder, name + "-document", InputMode::documentText, text.toRawUTF8(), text.getNumBytesAsUTF8());

    for (auto* child : document->getChildIterator())
    {
        if (child->getTagName() != "STATE_A")
            continue;
        juce::MemoryBlock slot;
        slot.fromBase64Encoding (child->getAllSubText());
        const auto tree = juce::AudioProcessor::getXmlFromBinary (slot.getData(), (int) slot.getSize());
        const auto treeText = tree->toString();
        write (folder, name + "-slot", InputMode::slotTreeText, treeText.toRawUTF8(), treeText.getNumBytesAsUTF8());
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    tonvik::fuzz::initialiseProcess();
    const juce::ScopedJuceInitialiser_GUI messageSystem;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    juce::MemoryBlock block;
    {
        TonvikAudioProcessor fresh;
        fresh.getStateInformation (block);
        writeForms (folder, "fresh", block);
    }

    const auto configured = tonvik::fuzz::makeConfiguredProcessor();
    configured->getStateInformation (block);
    writeForms (folder, "two-slots", block);

    configured->selectSlotB();
    configured->uiShortcutsEnabled.store (0);
    configured->getStateInformation (block);
    writeForms (folder, "slot-b-active", block);

    // The same state as an older writer might have left it: no UI entries, baselines from values.
    auto document = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    document->deleteAllChildElementsWithTagName ("UI");
    juce::AudioProcessor::copyXmlToBinary (*document, block);
    writeForms (folder, "no-ui", block);

    // User libraries whose baseline is other libraries: a baseline child, and as the earlier
    // form held it, its text in a property.
    tonvik::userir::UserCabsState libraries;
    libraries.cab[0].paths.add (juce::CharPointer_UTF8 ("/irs/\xd0\x96 & \"<b>\".wav"));
    libraries.cab[0].selected = 1;
    auto baseline = libraries;
    baseline.cab[1].paths.add ("/old/b.wav");
    baseline.cab[1].selected = 1;
    TonvikAudioProcessor withLibraries;
    writeForms (folder, "baseline-child", tonvik::largestates::stateWithLibraries (withLibraries, libraries, &baseline));
    writeForms (folder, "baseline-text", tonvik::largestates::earlierFormStateWithLibraries (withLibraries, libraries, &baseline));
    return 0;
}
