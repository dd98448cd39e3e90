// tonvik_irgen: writes Tonvik's 25 factory cabinet impulse responses.
//
//   tonvik_irgen <outDir>           write "<NAME>.wav" for all 25 into outDir
//   tonvik_irgen --check <dir>      compare dir's files with the generator's
//                                   output byte for byte; exit 1 on a mismatch
//
// The committed set in assets/irs/ is made with: tonvik_irgen assets/irs

#include "CabIrSynth.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tonvik::irsynth;

// Returns 2, so a caller can tell a bad command line from the 1 that stands for a failed write, a
// mismatch or an exception.
static int usage()
{
    std::fprintf (stderr, "usage: tonvik_irgen <outDir>\n"
                          "       tonvik_irgen --check <dir>\n");
    return 2;
}

static int write (const fs::path& outDir)
{
    std::error_code ec;
    // A folder that already exists is not an error here; ec is set only when the folder cannot be
    // made.
    fs::create_directories (outDir, ec);
    if (ec)
    {
        std::fprintf (stderr, "tonvik_irgen: cannot create %s: %s\n", outDir.string().c_str(), ec.message().c_str());
        return 1;
    }

    for (int i = 1; i <= kFactoryIrCount; ++i)
    {
        const auto bytes = synthesiseFactoryIrWav (i);
        const fs::path path = outDir / factoryIrFileName (i);

        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
        // Closing flushes what is still buffered, so the test below also catches a disk that fills
        // up at the end. A file that failed to open lands there too, because the failed state
        // persists through write() and close().
        out.close();
        if (! out)
        {
            std::fprintf (stderr, "tonvik_irgen: cannot write %s\n", path.string().c_str());
            return 1;
        }

        std::printf ("%2d  %-12s %6d frames  %7zu bytes\n", i, factoryIrInfo (i).name, factoryIrInfo (i).frameCount, bytes.size());
    }
    return 0;
}

// Goes through the whole catalogue instead of stopping at the first mismatch, so one run names
// each differing file.
static int check (const fs::path& dir)
{
    int mismatches = 0;
    for (int i = 1; i <= kFactoryIrCount; ++i)
    {
        const fs::path path = dir / factoryIrFileName (i);
        std::ifstream in (path, std::ios::binary);
        const std::vector<char> onDisk ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        const auto expected = synthesiseFactoryIrWav (i);

        // A file that could not be opened counts as different. The sizes are compared first
        // because std::equal reads as many elements from onDisk as expected holds. The cast
        // matters where char is signed: byte 0x80 would otherwise compare as -128 against 128.
        const bool same = in.good() || in.eof()
                              ? onDisk.size() == expected.size()
                                    && std::equal (expected.begin(), expected.end(), onDisk.begin(),
                                                   [] (std::uint8_t a, char b) { return a == static_cast<std::uint8_t> (b); })
                              : false;
        if (! same)
        {
            std::fprintf (stderr, "tonvik_irgen: %s differs from the generator's output\n", path.string().c_str());
            ++mismatches;
        }
    }
    if (mismatches == 0)
        std::printf ("all %d factory IRs in %s match the generator\n", kFactoryIrCount, dir.string().c_str());
    return mismatches == 0 ? 0 : 1;
}

int main (int argc, char** argv)
{
    try
    {
        // rfind with position 0 is a prefix test, so a lone "--check" prints the usage and does
        // not become an output folder.
        if (argc == 2 && std::string (argv[1]).rfind ("--", 0) != 0)
            return write (argv[1]);
        if (argc == 3 && std::string (argv[1]) == "--check")
            return check (argv[2]);
        return usage();
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "tonvik_irgen: %s\n", e.what());
        return 1;
    }
}
