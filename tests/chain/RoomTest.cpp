// The room measured from the processor's output: the same chain with the room at 0 gives the
// signal the room is fed, and a reverb of the framework's set to the room's stated numbers gives
// what each channel must gain.
#include "ChainFixture.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

using namespace tonvik::test;

namespace
{
/** `channels` through a reverb set to the room's stated numbers for `mix` (room size 0.08 to 0.5
    along mix^1.6, damping 0.5, wet only, full width, no freeze), block by block as the chain runs it. */
std::vector<std::vector<float>> statedRoomOutput (std::vector<std::vector<float>> channels, double sampleRate,
                                                  int blockSize, float mix)
{
    juce::dsp::Reverb reverb;
    reverb.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) channels.size() });
    juce::dsp::Reverb::Parameters p;
    p.roomSize = 0.08f + (0.5f - 0.08f) * std::pow (mix, 1.6f);
    p.damping = 0.5f;
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    reverb.setParameters (p);
    reverb.reset();

    const auto length = (int) channels.front().size();
    std::vector<float*> pointers (channels.size());
    for (int start = 0; start < length; start += blockSize)
    {
        for (size_t ch = 0; ch < channels.size(); ++ch)
            pointers[ch] = channels[ch].data() + start;
        juce::dsp::AudioBlock<float> block (pointers.data(), channels.size(), (size_t) std::min (blockSize, length - start));
        reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    return channels;
}

struct RoomCase
{
    const char* what;
    int channels;     // of the layout
    float channelMode; // 0 dual, 1 Sum to Mono
    float mix;
};

std::vector<std::vector<float>> renderRoom (const RoomCase& c, float mix, int length)
{
    ChainFixture f (48000.0, 128, c.channels, c.channels);
    setNeutralStages (f);
    f.set ("monoStereoMode", c.channelMode);
    f.set ("shortRoomMix", mix);
    f.prepare();
    std::vector<std::vector<float>> channels { makeWhiteNoise (length, 0.1, 21) };
    if (c.channels == 2)
        channels.push_back (makeWhiteNoise (length, 0.1, 22));
    f.run (channels);
    return channels;
}
} // namespace

TEST (Room, EachChannelGainsTheStatedRoomOfWhatTheCabsGaveIt)
{
    const double fs = 48000.0;
    const int block = 128, length = 48000;
    const RoomCase cases[] = {
        { "dual, room 60 %", 2, 0.0f, 0.6f },
        { "dual, room 100 %", 2, 0.0f, 1.0f },
        { "Sum to Mono, room 100 %", 2, 1.0f, 1.0f },
        { "Sum to Mono, room 25 %", 2, 1.0f, 0.25f },
        { "mono layout, room 40 %", 1, 0.0f, 0.4f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto dry = renderRoom (c, 0.0f, length);
        const auto withRoom = renderRoom (c, c.mix, length);

        // Dual and mono: each channel's own mono room. Sum to Mono: the left channel (both are
        // the same mono signal) through the stereo room, fed nothing on its right input, and
        // the left channel as the dry part of both outputs.
        std::vector<std::vector<float>> expected;
        if (c.channelMode > 0.5f)
        {
            ASSERT_EQ (dry[0], dry[1]) << "the cabs gave both channels the same signal";
            const auto room = statedRoomOutput ({ dry[0], std::vector<float> ((size_t) length, 0.0f) }, fs, block, c.mix);
            for (const auto& r : room)
            {
                expected.push_back (dry[0]);
                for (int i = 0; i < length; ++i)
                    expected.back()[(size_t) i] += c.mix * r[(size_t) i];
            }
        }
        else
        {
            for (const auto& d : dry)
            {
                const auto room = statedRoomOutput ({ d }, fs, block, c.mix)[0];
                expected.push_back (d);
                for (int i = 0; i < length; ++i)
                    expected.back()[(size_t) i] += c.mix * room[(size_t) i];
            }
        }

        for (size_t ch = 0; ch < withRoom.size(); ++ch)
        {
            double error = 0.0, roomEnergy = 0.0;
            for (int i = 0; i < length; ++i)
            {
                const auto e = (double) withRoom[ch][(size_t) i] - expected[ch][(size_t) i];
                const auto r = (double) withRoom[ch][(size_t) i] - dry[ch][(size_t) i];
                error += e * e;
                roomEnergy += r * r;
            }
            ASSERT_GT (roomEnergy, 1.0e-3 * length * 0.01 * 0.01) << "channel " << ch << ": the room is heard";
            EXPECT_LT (10.0 * std::log10 (error / roomEnergy), -80.0) << "channel " << ch;
        }
    }
}

TEST (Room, SwitchingToSumToMonoCrossfadesTheRoomsOfBothModes)
{
    // Both cabs off pass the channel-mode mix through, so what the room is fed is known sample
    // by sample while the mode's 30 ms ramp runs.
    const double fs = 48000.0;
    const int block = 128, length = 24000, switchAt = 9600, rampSamples = 1440;
    const float mix = 0.5f;
    const auto left = makeWhiteNoise (length, 0.1, 23), right = makeWhiteNoise (length, 0.1, 24);

    ChainFixture f (fs, block);
    setNeutralStages (f);
    f.set ("cab1On", 0.0f);
    f.set ("cab2On", 0.0f);
    f.set ("monoStereoMode", 0.0f);
    f.set ("shortRoomMix", mix);
    f.prepare();
    std::vector<std::vector<float>> head { { left.begin(), left.begin() + switchAt }, { right.begin(), right.begin() + switchAt } };
    std::vector<std::vector<float>> tail { { left.begin() + switchAt, left.end() }, { right.begin() + switchAt, right.end() } };
    f.run (head);
    f.set ("monoStereoMode", 1.0f);
    f.run (tail);

    std::vector<float> s ((size_t) length), fedLeft ((size_t) length), fedRight ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const auto u = (size_t) i;
        s[u] = i < switchAt ? 0.0f : std::min (1.0f, (float) (i - switchAt + 1) / (float) rampSamples);
        const auto m = 0.5f * (left[u] + right[u]);
        fedLeft[u] = left[u] + (m - left[u]) * s[u];
        fedRight[u] = right[u] + (m - right[u]) * s[u];
    }
    const auto a0 = statedRoomOutput ({ fedLeft }, fs, block, mix)[0];
    const auto a1 = statedRoomOutput ({ fedRight }, fs, block, mix)[0];
    const auto summed = statedRoomOutput ({ fedLeft, std::vector<float> ((size_t) length, 0.0f) }, fs, block, mix);

    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch == 0 ? "left" : "right");
        double error = 0.0, roomEnergy = 0.0;
        for (int i = switchAt - 4800; i < length; ++i)
        {
            const auto u = (size_t) i;
            const auto dual = ch == 0 ? fedLeft[u] + mix * a0[u] : fedRight[u] + mix * a1[u];
            const auto sum = fedLeft[u] + mix * summed[(size_t) ch][u];
            const auto expected = dual + (sum - dual) * s[u];
            const auto out = ch == 0 ? (i < switchAt ? head[0][u] : tail[0][u - switchAt])
                                     : (i < switchAt ? head[1][u] : tail[1][u - switchAt]);
            const auto room = out - (ch == 0 ? fedLeft[u] : fedRight[u]);
            error += ((double) out - expected) * ((double) out - expected);
            roomEnergy += (double) room * room;
        }
        EXPECT_LT (10.0 * std::log10 (error / roomEnergy), -60.0);
    }
}
