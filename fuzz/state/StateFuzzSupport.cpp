/*
 * Gives a fuzzing process a temporary home folder, a processor whose two slots differ, and state
 * blocks built from raw bytes. initialiseProcess() comes first, so that a processor made later
 * sees the new HOME, and it runs once per process because mkdtemp overwrites the template in
 * homePath. makeBlock() frames its input either as the whole document or as one slot inside a
 * reference document.
 */
#include "StateFuzzSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <ftw.h>
#include <unistd.h>

namespace tonvik::fuzz
{
namespace
{
char homePath[] = "/tmp/tonvik-state-fuzz-XXXXXX";

int removeEntry (const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove (path);
}

// FTW_DEPTH visits a folder's contents before the folder, which remove() needs to be empty;
// FTW_PHYS keeps the walk from following links out of the temporary home.
void removeHome()
{
    ::nftw (homePath, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Takes the value in the parameter's own units; an unknown ID is skipped silently.
void setPlain (TonvikAudioProcessor& p, const char* id, float value)
{
    if (auto* parameter = p.apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Four marker bytes, a little-endian 32-bit length, the text and a closing zero: 10 bytes of text
// become 19. This is the layout getXmlFromBinary() reads.
juce::MemoryBlock framed (const void* text, size_t size)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) size);
    out.write (text, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace

void initialiseProcess()
{
    if (::mkdtemp (homePath) == nullptr)
        std::abort();
    ::setenv ("HOME", homePath, 1);
    std::atexit (removeHome);
}

std::unique_ptr<TonvikAudioProcessor> makeConfiguredProcessor()
{
    auto p = std::make_unique<TonvikAudioProcessor>();
    {
        const juce::ScopedLock sl (p->stateLock);
        p->saveLiveStateToSlot (p->slotBlobs[1]);
        p->slotsInitialised = true;
    }

    setPlain (*p, "push", 30.0f);
    setPlain (*p, "cab1Index", 5.0f);
    setPlain (*p, "cabEqHPF", 120.0f);
    // The order matters: eq2k moves only after this capture, so slot A's baseline keeps the
    // earlier value.
    p->captureBaseline (0);
    std::vector<float> baseline;
    p->getSlotBaseline (0, baseline);
    p->setSlotInfo (0, "User/Alpha", false, true, baseline);
    setPlain (*p, "eq2k", -4.0f);

    p->selectSlotB();
    setPlain (*p, "size", 70.0f);
    setPlain (*p, "clipMode", 2.0f);
    setPlain (*p, "monoStereoMode", 1.0f);
    p->setSlotInfo (1, "Factory/Heavy", false, true, std::vector<float> (30, 0.25f));
    p->selectSlotA();
    setPlain (*p, "bypassOn", 1.0f);
    return p;
}

juce::MemoryBlock makeBlock (InputMode mode, const uint8_t* data, size_t size, const juce::MemoryBlock& reference)
{
    if (mode == InputMode::wholeBlock)
        return { data, size };

    if (mode == InputMode::documentText)
        return framed (data, size);

    // Slot A of the reference document replaced by the input, framed and base-64 encoded.
    auto document = juce::AudioProcessor::getXmlFromBinary (reference.getData(), (int) reference.getSize());
    if (document == nullptr)
        std::abort();
    // Old content goes first, so the new text is all the slot holds.
    for (auto* child : document->getChildIterator())
    {
        if (child->getTagName() == "STATE_A")
        {
            child->deleteAllChildElements();
            child->addTextElement (framed (data, size).toBase64Encoding());
        }
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*document, block);
    return block;
}
} // namespace tonvik::fuzz
