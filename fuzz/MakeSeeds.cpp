// Writes small valid WAV, AIFF and AIFF-C files, plain and with extra chunks, as the
// fuzzer's seed corpus:  make_fuzz_seeds <folder>
#include "IRTestFiles.h"

#include <iostream>

using namespace tonvik::test;

// Three exit codes keep the outcomes apart: 2 for a wrong argument count, 1 for a seed that could
// not be made or written, 0 once the whole table is on disk.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make_fuzz_seeds <folder>\n";
        return 2;
    }

    // A relative argument is resolved against the working directory; an absolute path is taken as
    // it stands.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();
    const auto meta = richMetadata();

    // The three "wav-extensible" and "wav-rf64" entries start as an ordinary WAV and are then
    // rewritten by a second helper, so they carry the same kind of audio under a different header.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> seeds {
        { "wav-mono-8.wav", makeWav (8000, 1, 64, 8) },
        { "wav-mono-16.wav", makeWav (44100, 1, 64, 16) },
        { "wav-stereo-24.wav", makeWav (48000, 2, 64, 24) },
        { "wav-stereo-float.wav", makeWav (96000, 2, 64, 32) },
        { "wav-extensible-24.wav", withExtensibleFormat (makeWav (48000, 2, 64, 24)) },
        { "wav-extensible-float.wav", withExtensibleFormat (makeWav (48000, 1, 64, 32)) },
        { "wav-rf64.wav", asRF64 (makeWav (48000, 2, 64, 16)) },
        { "wav-chunks-16.wav", makeWav (48000, 1, 64, 16, decayingTone, meta) },
        { "wav-chunks-float.wav", makeWav (44100, 2, 64, 32, decayingTone, meta) },
        { "aiff-mono-8.aiff", makeAiff (22050, 1, 64, 8) },
        { "aiff-stereo-24.aiff", makeAiff (48000, 2, 64, 24) },
        { "aiff-chunks-16.aiff", makeAiff (44100, 1, 64, 16, decayingTone, meta) },
        { "aifc-none-16.aif", makeAifc ("NONE", 48000, 1, 64, 16) },
        { "aifc-sowt-24.aif", makeAifc ("sowt", 48000, 2, 64, 24) },
        { "aifc-fl32.aif", makeAifc ("fl32", 44100, 2, 64, 32) },
    };

    for (const auto& [name, bytes] : seeds)
    {
        // An empty block counts as a failure and is caught before anything is written for it;
        // seeds written earlier stay in the folder.
        if (bytes.isEmpty() || ! folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()))
        {
            std::cerr << "could not write " << name << "\n";
            return 1;
        }
    }
    return 0;
}
