// A lab for what one block touches with cold caches: the built LV2 (the bench's "lv2 tonvik"
// setting: cab 1 on AGATE I, everything else off or neutral) on the bench's lilv host, blocks
// of 64 at 48 kHz, the caches evicted before each block.
//   tonvik_cold_lab [--blocks N] [--evict-mb M] [--mode MODE] [--runs K] [--pages] [--bundle <Tonvik.lv2>]
// Under `valgrind --tool=callgrind --cache-sim=yes --collect-atstart=no` only the plug-in's
// run is collected (give --evict-mb at least twice the simulated last level). --pages prints
// the distinct 4 KB pages each block references, by mapping (the kernel's referenced bits,
// cleared before each block; needs /proc/self/clear_refs). Natively it prints each block's mean
// and median time after the eviction: "lines" reads every cache line of M MB on 4 KB pages,
// "pages" one line per 4 KB page of it (the TLB and the core's own caches, not the last level),
// "huge" every line on 2 MB pages where the kernel gives them (the caches, few TLB entries),
// "lines-data" as "lines" with every resident writable page but the eviction's read again after
// it (data warm, code cold), "lines-code" as "lines" with the plug-in's code read again after it
// (code in the last level, data cold), "sleep" sleeps a block's period instead, "sleep-spinN" sleeps and
// then spins N us, "spin" spins a block's period, "none" runs back to back. --runs K runs K
// blocks in a row after each.
#include "BenchSettings.h"
#include "BenchSignals.h"
#include "Lv2Host.h"

#include <valgrind/callgrind.h>

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifndef TONVIK_LV2_BUNDLE
#define TONVIK_LV2_BUNDLE ""
#endif

namespace
{
using namespace tonvik::bench;

std::string tonvikState()
{
    TonvikAudioProcessor processor;
    applyOneCab (processor);
    setPlain (processor, "cab1Index", (float) factoryIndexOf ("AGATE I"));
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block.toBase64Encoding().toStdString();
}

void evict (const unsigned char* lines, size_t bytes, size_t step)
{
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; i += step)
        sum += lines[i];
    asm volatile ("" : : "r" (sum));
}

void spinFor (std::chrono::microseconds time)
{
    for (const auto until = std::chrono::steady_clock::now() + time; std::chrono::steady_clock::now() < until;)
        ;
}

/** What comes before a block in each mode. */
void prepareBlock (const std::string& mode, const unsigned char* lines, size_t bytes)
{
    const std::chrono::microseconds period (1333);
    if (mode == "none")
        return;
    if (mode == "spin")
        spinFor (period);
    else if (mode == "sleep")
        std::this_thread::sleep_for (period);
    else if (mode.rfind ("sleep-spin", 0) == 0)
    {
        std::this_thread::sleep_for (period);
        spinFor (std::chrono::microseconds (std::atoi (mode.c_str() + 10)));
    }
    else
        evict (lines, bytes, mode == "pages" ? 4096 : 64);
}

/** The address ranges of the mappings in /proc/self/maps whose lines `keep` accepts. */
std::vector<std::pair<uintptr_t, uintptr_t>> mappedRanges (const std::function<bool (const std::string&)>& keep)
{
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
        if (keep (line))
            ranges.emplace_back ((uintptr_t) std::stoull (line.substr (0, line.find ('-')), nullptr, 16),
                                 (uintptr_t) std::stoull (line.substr (line.find ('-') + 1), nullptr, 16));
    return ranges;
}

void clearReferencedBits()
{
    std::ofstream ("/proc/self/clear_refs") << "1";
}

/** Referenced kB per mapping name, from /proc/self/smaps. */
std::map<std::string, long> referencedByMapping()
{
    std::map<std::string, long> result;
    std::ifstream smaps ("/proc/self/smaps");
    std::string line, name;
    while (std::getline (smaps, line))
    {
        const auto firstSpace = line.find (' ');
        if (firstSpace != std::string::npos && line.find ('-') < firstSpace)
        {
            const auto slash = line.find ('/');
            const auto bracket = line.find ('[');
            const auto pos = std::min (slash, bracket);
            name = pos == std::string::npos ? "[anon]" : line.substr (pos);
            if (const auto cut = name.rfind ('/'); cut != std::string::npos && name[0] == '/')
                name = name.substr (cut + 1);
        }
        else if (line.rfind ("Referenced:", 0) == 0)
            result[name] += std::atol (line.c_str() + 11);
    }
    return result;
}
/** Whether `mode` is one the lab knows: "sleep-spinN" takes a whole number of microseconds. */
bool isKnownMode (const std::string& mode)
{
    static const std::set<std::string> plain { "lines", "lines-code", "lines-data", "pages", "huge", "sleep", "spin", "none" };
    if (plain.count (mode) != 0)
        return true;
    const std::string spin = "sleep-spin";
    return mode.size() > spin.size() && mode.compare (0, spin.size(), spin) == 0
        && mode.find_first_not_of ("0123456789", spin.size()) == std::string::npos;
}

int refuse (const std::string& what)
{
    std::fprintf (stderr, "tonvik_cold_lab: %s\nusage: tonvik_cold_lab [--blocks N] [--evict-mb M] "
                          "[--mode lines|lines-code|lines-data|pages|huge|sleep|sleep-spinN|spin|none] [--runs K] [--pages] "
                          "[--bundle <Tonvik.lv2>]\n",
                  what.c_str());
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    int blocks = 200;
    size_t evictBytes = (size_t) 64 << 20;
    bool pages = false;
    std::string mode = "lines";
    int runsPerWake = 1;
    std::string bundle = TONVIK_LV2_BUNDLE;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--blocks" && i + 1 < argc)
            blocks = std::atoi (argv[++i]);
        else if (arg == "--evict-mb" && i + 1 < argc)
            evictBytes = (size_t) std::max (0, std::atoi (argv[++i])) << 20;
        else if (arg == "--runs" && i + 1 < argc)
            runsPerWake = std::max (1, std::atoi (argv[++i]));
        else if (arg == "--mode" && i + 1 < argc)
            mode = argv[++i];
        else if (arg == "--pages")
            pages = true;
        else if (arg == "--bundle" && i + 1 < argc)
            bundle = argv[++i];
        else
            return refuse ("unknown argument " + arg);
    }
    if (! isKnownMode (mode))
        return refuse ("unknown mode " + mode);
    if (blocks < 1 || evictBytes == 0)
        return refuse ("--blocks and --evict-mb take a number above 0");

    const int blockSize = 64;
    const double sampleRate = 48000.0;
    Lv2World world (bundle);
    const auto* plugin = world.find ("https://zelmora.example/plugins/tonvik");
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "no Tonvik LV2 at %s\n", bundle.c_str());
        return 1;
    }
    Lv2Instance instance (world, plugin, sampleRate, blockSize);
    if (! instance.isValid() || ! instance.restoreStringState (tonvikState()))
        return 1;

    auto* lines = static_cast<unsigned char*> (mmap (nullptr, evictBytes, PROT_READ | PROT_WRITE,
                                                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    madvise (lines, evictBytes, mode == "huge" ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    std::fill (lines, lines + evictBytes, (unsigned char) 1);

    const auto input = makeGuitarLikeInput (sampleRate, 2.0);
    auto feed = [&] (int b)
    {
        const auto pos = (b * blockSize) % (input.getNumSamples() - blockSize);
        for (size_t ch = 0; ch < instance.audioIn.size(); ++ch)
            std::copy_n (input.getReadPointer ((int) ch % 2, pos), blockSize, instance.audioIn[ch].data());
    };

    // Warm up until the cab sounds: the IR loads on the message thread, which the wrapper's
    // run does not service here; a second is ample for the engine built at restore.
    for (int b = 0; b < (int) sampleRate / blockSize; ++b)
    {
        feed (b);
        instance.run (blockSize);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // What is read again after each eviction: "lines-code" the plug-in's executable mapping
    // (code in the last level, data cold), "lines-data" the resident pages of every writable
    // mapping but the eviction's own and the stack (data warm, code cold).
    std::vector<std::pair<const unsigned char*, size_t>> rangesReadAgain;
    size_t readAgain = 0;
    if (mode == "lines-code")
    {
        for (const auto& [from, to] : mappedRanges ([] (const std::string& line)
                                                    { return line.find (" r-xp") != std::string::npos && line.find ("libTonvik.so") != std::string::npos; }))
        {
            rangesReadAgain.push_back ({ reinterpret_cast<const unsigned char*> (from), (size_t) (to - from) });
            readAgain += to - from;
        }
        std::printf ("code %zu kB\n", readAgain / 1024);
    }
    if (mode == "lines-data")
    {
        for (const auto& [from, to] : mappedRanges ([] (const std::string& line)
                                                    { return line.find (" rw") != std::string::npos && line.find ("[stack]") == std::string::npos && line.find ("[v") == std::string::npos; }))
        {
            std::vector<unsigned char> resident ((to - from) / 4096);
            if (mincore (reinterpret_cast<void*> (from), to - from, resident.data()) != 0)
                continue;
            // The eviction's own pages can share a mapping with their neighbours.
            const auto evictionFrom = (uintptr_t) lines, evictionTo = evictionFrom + evictBytes;
            for (size_t pg = 0; pg < resident.size(); ++pg)
                if (const auto page = from + pg * 4096; (resident[pg] & 1) && (page < evictionFrom || page >= evictionTo))
                {
                    rangesReadAgain.push_back ({ reinterpret_cast<const unsigned char*> (page), 4096 });
                    readAgain += 4096;
                }
        }
        std::printf ("resident data %zu kB\n", readAgain / 1024);
    }

    std::map<std::string, long> pageTotals;
    std::vector<double> micros;
    for (int b = 0; b < blocks; ++b)
    {
        feed (b);
        prepareBlock (mode, lines, evictBytes);
        for (const auto& [page, bytes] : rangesReadAgain)
            evict (page, bytes, 64);
        if (pages)
            clearReferencedBits();
        const auto start = std::chrono::steady_clock::now();
        CALLGRIND_TOGGLE_COLLECT;
        for (int r = 0; r < runsPerWake; ++r)
            instance.run (blockSize);
        CALLGRIND_TOGGLE_COLLECT;
        micros.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
        if (pages)
            for (const auto& [name, kb] : referencedByMapping())
                pageTotals[name] += kb;
    }

    if (pages)
    {
        // The reading itself references its own pages; a run of no block shows that floor.
        std::map<std::string, long> floor;
        for (int b = 0; b < blocks; ++b)
        {
            clearReferencedBits();
            for (const auto& [name, kb] : referencedByMapping())
                floor[name] += kb;
        }
        std::printf ("%-40s %10s %10s\n", "mapping", "pages/blk", "floor");
        for (const auto& [name, kb] : pageTotals)
            std::printf ("%-40s %10.1f %10.1f\n", name.c_str(), kb / 4.0 / blocks, floor[name] / 4.0 / blocks);
    }
    std::sort (micros.begin(), micros.end());
    double total = 0.0;
    for (auto m : micros)
        total += m;
    std::printf ("%s: block mean %.2f us, median %.2f us\n", mode.c_str(), total / (double) micros.size(), micros[micros.size() / 2]);
    float energy = 0.0f;
    for (auto v : instance.audioOut[0])
        energy += v * v;
    std::printf ("last block energy %g\n", energy);
    return 0;
}
