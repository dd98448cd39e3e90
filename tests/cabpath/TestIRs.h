#pragma once

#include "resources/FactoryIRs.h"
#include "irlibrary/UserIRBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace tonvik::test
{
enum class WavEncoding
{
    pcm16,
    pcm24,
    float32
};

/** A plain RIFF/WAVE file: one "fmt " chunk and one "data" chunk, channels interleaved. */
inline juce::MemoryBlock makeWav (const std::vector<std::vector<float>>& channels, double sampleRate,
                                  WavEncoding encoding = WavEncoding::float32)
{
    const auto numChannels = (uint16_t) channels.size();
    const auto numFrames = channels.empty() ? (size_t) 0 : channels.front().size();
    const uint16_t bits = encoding == WavEncoding::pcm16 ? 16 : (encoding == WavEncoding::pcm24 ? 24 : 32);
    const uint16_t formatTag = encoding == WavEncoding::float32 ? 3 : 1;
    const uint16_t blockAlign = (uint16_t) (numChannels * bits / 8);
    const auto dataBytes = (uint32_t) (numFrames * blockAlign);

    juce::MemoryOutputStream out;
    const auto tag = [&] (const char* id) { out.write (id, 4); };
    tag ("RIFF");
    out.writeInt ((int) (4 + 8 + 16 + 8 + dataBytes));
    tag ("WAVE");
    tag ("fmt ");
    out.writeInt (16);
    out.writeShort ((short) formatTag);
    out.writeShort ((short) numChannels);
    out.writeInt ((int) sampleRate);
    out.writeInt ((int) sampleRate * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    tag ("data");
    out.writeInt ((int) dataBytes);

    for (size_t i = 0; i < numFrames; ++i)
    {
        for (const auto& channel : channels)
        {
            const auto x = juce::jlimit (-1.0f, 1.0f, channel[i]);
            if (encoding == WavEncoding::pcm16)
            {
                out.writeShort ((short) juce::roundToInt (x * 32767.0f));
            }
            else if (encoding == WavEncoding::pcm24)
            {
                const auto v = juce::roundToInt (x * 8388607.0f);
                const uint8_t bytes[] = { (uint8_t) (v & 0xff), (uint8_t) ((v >> 8) & 0xff), (uint8_t) ((v >> 16) & 0xff) };
                out.write (bytes, 3);
            }
            else
            {
                out.writeFloat (x);
            }
        }
    }
    return out.getMemoryBlock();
}

/** A deterministic decaying noise burst, like a short cab response. */
inline std::vector<float> decayingNoise (int length, double sampleRate, uint32_t seed = 1)
{
    std::vector<float> ir ((size_t) length);
    juce::Random random ((juce::int64) seed);
    for (int i = 0; i < length; ++i)
        ir[(size_t) i] = (random.nextFloat() * 2.0f - 1.0f) * (float) std::exp (-i / (0.004 * sampleRate));
    ir[0] = 0.9f;
    return ir;
}

/** A factory catalogue made of WAV bytes built in the test, at one sample rate:
      1: taps {1, 0.001}        2: taps {-1, -0.001} (the negative of 1)
      3: taps {1, 0.2}          4: taps {1, 0.3}          5: taps {1, 0.4}
      6: a 1500-sample decaying noise burst
      7: bytes that are no WAV  8: a WAV that stays below the audible threshold
      9: a single audible sample, which no engine accepts */
struct TestCatalogue
{
    explicit TestCatalogue (double sampleRate)
    {
        add (makeWav ({ { 1.0f, 0.001f } }, sampleRate), "TAPS A");
        add (makeWav ({ { -1.0f, -0.001f } }, sampleRate), "TAPS MINUS A");
        add (makeWav ({ { 1.0f, 0.2f } }, sampleRate), "TAPS 0.2");
        add (makeWav ({ { 1.0f, 0.3f } }, sampleRate), "TAPS 0.3");
        add (makeWav ({ { 1.0f, 0.4f } }, sampleRate), "TAPS 0.4");
        add (makeWav ({ decayingNoise (1500, sampleRate) }, sampleRate), "NOISE");

        juce::MemoryBlock garbage (64, true);
        garbage.fillWith (0x5a);
        add (std::move (garbage), "GARBAGE");
        add (makeWav ({ std::vector<float> (100, 0.00005f) }, sampleRate), "SILENT");
        add (makeWav ({ { 0.0f, 0.5f, 0.0f } }, sampleRate), "ONE SAMPLE");
    }

    static constexpr int tapsA = 1, tapsMinusA = 2, taps02 = 3, taps03 = 4, taps04 = 5, noise = 6,
                         garbage = 7, silent = 8, oneSample = 9;

    std::vector<FactoryIR> entries;

private:
    void add (juce::MemoryBlock bytes, const char* name)
    {
        storage.push_back (std::move (bytes));
        const auto& stored = storage.back();
        entries.push_back ({ stored.getData(), stored.getSize(), name, (int) entries.size() + 1 });
    }

    std::deque<juce::MemoryBlock> storage; // deque: stored bytes never move
};

/** A user IR record for a bank. */
inline CabCore::UserIRBank::IR makeUserIR (const std::vector<float>& samples, double sampleRate, const juce::String& name = "ir")
{
    CabCore::UserIRBank::IR ir;
    ir.buffer.setSize (1, (int) samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        ir.buffer.setSample (0, (int) i, samples[i]);
    ir.sampleRate = sampleRate;
    ir.name = name;
    ir.path = "/irs/" + name + ".wav";
    return ir;
}
} // namespace tonvik::test
