// What an LV2 host learns of the parameters: the values the plug-in sends on its
// output port (when it starts, after a restore, in answer to patch:Get), each in the
// atom type its TTL declares, and typed values the host sends in.
#include "Lv2DirectHost.h"
#include "Lv2Ttl.h"

#include <gtest/gtest.h>

namespace
{
using tonvik::hosting::Lv2DirectHost;
using Message = Lv2DirectHost::HostMessage;
using tonvik::hosting::TtlParameter;

const juce::String atomNs ("http://lv2plug.in/ns/ext/atom#");

juce::String uriOf (const juce::String& id)
{
    return juce::String (TONVIK_LV2_URI) + ":" + id;
}

juce::String atomTypeOf (const TtlParameter& p)
{
    return atomNs + p.range.fromFirstOccurrenceOf ("atom:", false, false);
}

/** Every parameter of the TTL is in `sent`, in its declared type; the values are checked by the caller. */
void expectEveryParameterIn (const Lv2DirectHost::SentValues& sent, const std::vector<TtlParameter>& parameters)
{
    EXPECT_EQ (sent.size(), parameters.size());
    for (const auto& p : parameters)
    {
        SCOPED_TRACE (p.id);
        const auto it = sent.find (uriOf (p.id));
        ASSERT_NE (it, sent.end());
        EXPECT_EQ (it->second.type, atomTypeOf (p));
    }
}

double sentValue (const Lv2DirectHost::SentValues& sent, const juce::String& id)
{
    const auto it = sent.find (uriOf (id));
    return it != sent.end() ? it->second.value : -1.0e9;
}
} // namespace

TEST (Lv2HostValues, AStartingInstanceSendsEveryDefaultInItsDeclaredTypeOnce)
{
    const auto parameters = tonvik::hosting::readTtlParameters();
    ASSERT_GE (parameters.size(), 31u);

    Lv2DirectHost host;
    ASSERT_TRUE (host.isValid());
    const auto first = host.runBlock();
    expectEveryParameterIn (first, parameters);
    for (const auto& p : parameters)
        EXPECT_NEAR (sentValue (first, p.id), p.defaultValue, 1.0e-3) << p.id;

    EXPECT_EQ (sentValue (first, "cabEqLPF"), 9000.0);
    EXPECT_EQ (sentValue (first, "cab2Index"), 10.0);
    EXPECT_NEAR (sentValue (first, "unmudThresh"), -6.0, 1.0e-6);
    EXPECT_EQ (sentValue (first, "clipMode"), 1.0);
    EXPECT_EQ (sentValue (first, "cab1On"), 1.0);

    EXPECT_TRUE (host.runBlock().empty());
}

TEST (Lv2HostValues, PatchGetIsAnsweredForEveryParameterOrTheOneNamed)
{
    const auto parameters = tonvik::hosting::readTtlParameters();
    Lv2DirectHost host;
    ASSERT_TRUE (host.isValid());
    host.runBlock();

    expectEveryParameterIn (host.runBlock ({ Message::get() }), parameters);

    const auto one = host.runBlock ({ Message::get (uriOf ("cab2Index")) });
    ASSERT_EQ (one.size(), 1u);
    EXPECT_EQ (one.begin()->first, uriOf ("cab2Index"));
    EXPECT_EQ (one.begin()->second.type, atomNs + "Int");
    EXPECT_EQ (one.begin()->second.value, 10.0);

    EXPECT_TRUE (host.runBlock ({ Message::get (uriOf ("noSuchParameter")) }).empty());
}

// No cab is changed here: an instance freed while its new cab engine is being built on
// the plug-in's message thread is another matter.
TEST (Lv2HostValues, TypedValuesFromTheHostAreReadAndSentBackInTheSameTypes)
{
    struct Case
    {
        const char* id;
        const char* type;
        double value;
    };
    const Case cases[] = {
        { "bypassOn", "Bool", 1.0 },
        { "cab1PhaseFlip", "Bool", 1.0 },
        { "cab1On", "Bool", 0.0 },
        { "clipMode", "Int", 2.0 },
        { "monoStereoMode", "Int", 1.0 },
        { "unmudThresh", "Float", -20.0 },
        { "outputGain", "Float", -3.5 },
    };

    Lv2DirectHost host;
    ASSERT_TRUE (host.isValid());
    host.runBlock();
    std::vector<Message> sets;
    for (const auto& c : cases)
        sets.push_back (Message::set (uriOf (c.id), atomNs + c.type, c.value));
    host.runBlock (sets);

    const auto sent = host.runBlock ({ Message::get() });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto it = sent.find (uriOf (c.id));
        ASSERT_NE (it, sent.end());
        EXPECT_EQ (it->second.type, atomNs + c.type);
        EXPECT_NEAR (it->second.value, c.value, 1.0e-4);
    }
}

// Hosts restore a saved state in different orders. Qtractor restores it before activating
// the instance and runs it only once the transport rolls or its track is selected; in that
// first block it asks for every value with a patch:Get beside the transport's position, and
// until then its controls show 0 for every parameter. Either way every restored value
// reaches the host, nothing is sent again unasked, and playing on without touching anything
// stores the state the restore gave, which reopens to the same text.
TEST (Lv2HostValues, ARestoredStateIsSentWhole)
{
    const auto parameters = tonvik::hosting::readTtlParameters();

    juce::String saved;
    {
        Lv2DirectHost first;
        ASSERT_TRUE (first.isValid());
        first.runBlock();
        first.runBlock ({ Message::set (uriOf ("clipMode"), atomNs + "Int", 2.0),
                          Message::set (uriOf ("unmudThresh"), atomNs + "Float", -20.0),
                          Message::set (uriOf ("cab1PhaseFlip"), atomNs + "Bool", 1.0) });
        saved = first.savedState();
    }
    ASSERT_TRUE (saved.isNotEmpty());

    struct HostOrder
    {
        const char* name;
        bool restoresBeforeActivating;
        std::vector<Message> firstBlock, laterBlock;
    };
    const HostOrder orders[] = {
        { "restored after a first block", false, {}, {} },
        { "restored before activation, asked beside the position", true,
          { Message::position (0.0), Message::get() }, { Message::position (1.0) } },
    };

    for (const auto& order : orders)
    {
        SCOPED_TRACE (order.name);
        Lv2DirectHost second (! order.restoresBeforeActivating);
        ASSERT_TRUE (second.isValid());
        if (! order.restoresBeforeActivating)
            second.runBlock();
        ASSERT_EQ (second.restoreState (saved), LV2_STATE_SUCCESS);
        const auto restored = second.savedState();
        second.activate();

        const auto sent = second.runBlock (order.firstBlock);
        expectEveryParameterIn (sent, parameters);
        EXPECT_EQ (sentValue (sent, "clipMode"), 2.0);
        EXPECT_NEAR (sentValue (sent, "unmudThresh"), -20.0, 1.0e-4);
        EXPECT_EQ (sentValue (sent, "cab1PhaseFlip"), 1.0);
        EXPECT_EQ (sentValue (sent, "cabEqLPF"), 9000.0);
        EXPECT_EQ (sentValue (sent, "cab2Index"), 10.0);

        EXPECT_TRUE (second.runBlock (order.laterBlock).empty());
        second.play (100);
        EXPECT_EQ (second.savedState(), restored);

        // The first restore writes out what the plug-in derives (each slot's baseline);
        // from then on a session saved again keeps the same text.
        Lv2DirectHost third (! order.restoresBeforeActivating);
        ASSERT_TRUE (third.isValid());
        ASSERT_EQ (third.restoreState (restored), LV2_STATE_SUCCESS);
        third.activate();
        third.play (10);
        EXPECT_EQ (third.savedState(), restored);
    }
}
