// Tonvik factory cabinet impulse-response synthesiser.
//
// A small, dependency-free (C++17 standard library only) library that builds the
// 25 factory cabinet impulse responses from a physical model, deterministically:
// the same catalogue index always yields the same bytes. The committed files in
// assets/irs/ are the output of tonvik_irgen (tools/irgen/main.cpp), and the test
// suite checks that this library still reproduces them byte for byte.
//
// See docs/factory-irs.md for the model.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tonvik::irsynth
{

/** Sample rate of every factory IR, in Hz. */
constexpr int kFactoryIrSampleRate = 44100;

/** Bits per sample of the factory IR WAV files (integer PCM, mono). */
constexpr int kFactoryIrBitsPerSample = 24;

/** Number of factory IRs; catalogue indices run from 1 to this, inclusive. */
constexpr int kFactoryIrCount = 25;

/** One entry of the factory catalogue. */
struct FactoryIrInfo
{
    const char* name;   ///< display name, e.g. "AGATE II" (gem, space, numeral)
    int frameCount;     ///< exact length of the IR in samples
};

/** The catalogue entry for a 1-based index. Throws std::out_of_range otherwise. */
const FactoryIrInfo& factoryIrInfo (int catalogueIndex);

/** All 25 entries, in catalogue order (element 0 is catalogue index 1). */
const std::vector<FactoryIrInfo>& factoryIrCatalogue();

/** The file name of an entry: name + ".wav", e.g. "AGATE II.wav". */
std::string factoryIrFileName (int catalogueIndex);

/** The samples of one factory IR, exactly as stored in its WAV file
    (i.e. already quantised to 24 bits; each value is an int24 / 8388608).
    Length is factoryIrInfo (catalogueIndex).frameCount. */
std::vector<float> synthesiseFactoryIrSamples (int catalogueIndex);

/** The same IR before 24-bit quantisation, in double precision
    (peak-normalised to -1 dBFS). */
std::vector<double> synthesiseFactoryIrSamplesUnquantised (int catalogueIndex);

/** The complete bytes of one factory IR WAV file: canonical 44-byte header
    (RIFF/WAVE, "fmt " chunk of size 16, format 1 = integer PCM, mono, 44.1 kHz,
    24 bits) followed by the "data" chunk; a single zero pad byte follows the
    data when its size is odd, as RIFF requires (counted in the RIFF size, not in
    the data chunk size). */
std::vector<std::uint8_t> synthesiseFactoryIrWav (int catalogueIndex);

/** Encodes samples in [-1, 1] as a mono 24-bit PCM WAV file (same layout as
    above). Values are rounded to the nearest step of 1/8388608 and clipped. */
std::vector<std::uint8_t> encodeWav24Mono (const std::vector<double>& samples, int sampleRate);

} // namespace tonvik::irsynth
