// A saved VST3 state with a damaged framework trailer or length: the plug-in keeps
// the settings it had, or takes the valid saved ones, and its audio stays finite.
#include "HostingSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
using namespace tonvik::hosting;
using Bytes = juce::MemoryBlock;

// Counts the letters alone, without the literal's closing zero; with the eight-byte size field
// before it, the trailer takes 23 bytes at the end of the block.
constexpr size_t identifierSize = 15; // "JUCEPrivateData"
constexpr size_t sizeFieldSize = 8;

/** The component's own bytes inside the host's saved state, and back. */
Bytes componentBytes (const juce::MemoryBlock& hostState)
{
    // Stays empty when the host state is not readable XML or has no IComponent child; the size
    // assertion in the test then stops it before withComponentBytes runs.
    Bytes bytes;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            bytes.fromBase64Encoding (component->getAllSubText());
    return bytes;
}

// hostState must parse and hold an IComponent element, as both pointers are used unchecked. The
// XML around it stays well formed, so just the component's bytes carry the damage.
juce::MemoryBlock withComponentBytes (const juce::MemoryBlock& hostState, const Bytes& bytes)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = xml->getChildByName ("IComponent");
    component->deleteAllTextElements();
    component->addTextElement (bytes.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

// Reads the little-endian number that ends 15 bytes before the end. It goes through memcpy because
// that offset need not be aligned; b must hold at least 23 bytes, or the offset falls before the
// block.
uint64_t privateSize (const Bytes& b)
{
    uint64_t v;
    std::memcpy (&v, static_cast<const char*> (b.getData()) + b.getSize() - identifierSize - sizeFieldSize, sizeof v);
    return juce::ByteOrder::swapIfBigEndian (v);
}

Bytes withPrivateSize (Bytes b, uint64_t v)
{
    v = juce::ByteOrder::swapIfBigEndian (v);
    std::memcpy (static_cast<char*> (b.getData()) + b.getSize() - identifierSize - sizeFieldSize, &v, sizeof v);
    return b;
}

Bytes truncated (const Bytes& b, size_t size)
{
    // The minimum also covers keeping 100 bytes of a shorter state, and a size that wrapped
    // because more was cut than there is: both yield the whole block.
    return Bytes (b.getData(), std::min (size, b.getSize()));
}

Bytes extended (Bytes b, const Bytes& tail)
{
    b.append (tail.getData(), tail.getSize());
    return b;
}

struct Damage
{
    const char* name;
    std::function<Bytes (const Bytes&)> apply;
};

// Every case is a function of the undamaged bytes, so its offsets follow the length of the state
// actually saved. The stored lambdas outlive the locals here and therefore capture by value.
std::vector<Damage> damages()
{
    std::vector<Damage> list;
    // The exclusive or changes a single bit: a size of 40 becomes 41 with bit 0 and 32 with bit 3,
    // while bit 63 makes it negative when read as signed.
    for (int bit : { 0, 1, 3, 7, 8, 12, 16, 24, 31, 32, 40, 48, 56, 62, 63 })
        list.push_back ({ "private size, bit flipped", [bit] (const Bytes& b)
                          { return withPrivateSize (b, privateSize (b) ^ (uint64_t { 1 } << bit)); } });

    const auto set = [&list] (const char* name, std::function<uint64_t (const Bytes&)> value)
    {
        list.push_back ({ name, [value] (const Bytes& b) { return withPrivateSize (b, value (b)); } });
    };
    set ("private size zero", [] (const Bytes&) { return uint64_t { 0 }; });
    set ("private size one too small", [] (const Bytes& b) { return privateSize (b) - 1; });
    set ("private size halved", [] (const Bytes& b) { return privateSize (b) / 2; });
    set ("private size one too large", [] (const Bytes& b) { return privateSize (b) + 1; });
    // Leaves out 31 bytes, the trailer and eight more: for a state of 200 bytes this gives 169,
    // and the next case 170.
    set ("private size reaching the first byte", [] (const Bytes& b) { return (uint64_t) (b.getSize() - identifierSize - 2 * sizeFieldSize); });
    set ("private size one past the first byte", [] (const Bytes& b) { return (uint64_t) (b.getSize() - identifierSize - 2 * sizeFieldSize + 1); });
    set ("private size the whole state", [] (const Bytes& b) { return (uint64_t) b.getSize(); });
    set ("private size 2^31", [] (const Bytes&) { return uint64_t { 1 } << 31; });
    set ("private size all ones", [] (const Bytes&) { return ~uint64_t { 0 }; });
    set ("private size negative as int", [] (const Bytes&) { return (uint64_t) -24; });

    // Cutting 15 removes just the identifier and 23 the whole trailer; 8 stops inside the
    // identifier and 16 inside the size field.
    for (size_t cut : { 1, 8, 9, 15, 16, 23, 24, 31, 40 })
        list.push_back ({ "truncated at the end", [cut] (const Bytes& b) { return truncated (b, b.getSize() - cut); } });
    for (size_t keep : { 0, 1, 7, 8, 23, 24, 31, 100 })
        list.push_back ({ "truncated to a few bytes", [keep] (const Bytes& b) { return truncated (b, keep); } });
    list.push_back ({ "truncated to half", [] (const Bytes& b) { return truncated (b, b.getSize() / 2); } });
    list.push_back ({ "only the trailer", [] (const Bytes& b)
                      { return Bytes (static_cast<const char*> (b.getData()) + b.getSize() - identifierSize - sizeFieldSize,
                                      identifierSize + sizeFieldSize); } });

    list.push_back ({ "extended by zeros", [] (const Bytes& b) { return extended (b, Bytes (64, true)); } });
    list.push_back ({ "extended by one byte", [] (const Bytes& b) { return extended (b, Bytes ("x", 1)); } });
    // The last 23 bytes are a well-formed trailer again, but counting back from it takes in the
    // first trailer too, so the section it names starts 23 bytes late.
    list.push_back ({ "extended by its own trailer", [] (const Bytes& b)
                      { return extended (b, Bytes (static_cast<const char*> (b.getData()) + b.getSize() - identifierSize - sizeFieldSize,
                                                   identifierSize + sizeFieldSize)); } });
    list.push_back ({ "extended by a second copy", [] (const Bytes& b) { return extended (b, b); } });
    return list;
}

void setByName (juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
{
    auto* p = findParameter (plugin, name);
    ASSERT_NE (p, nullptr) << name;
    p->setValueNotifyingHost (normalised);
}

bool sameValues (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1.0e-6f)
            return false;
    return true;
}
} // namespace

TEST (Vst3DamagedState, KeepsItsSettingsOrTakesTheSavedOnes)
{
    // The saved settings: a full room and a lower output.
    auto source = loadVst3();
    ASSERT_NE (source, nullptr);
    setByName (*source, "Room", 1.0f);
    setByName (*source, "Output", 0.4f);
    settle (*source);
    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    const auto savedValues = parameterValues (*source);
    const auto savedAudio = render (*source);
    source.reset();

    const auto valid = componentBytes (saved);
    // Above 31 bytes, the sizes in damages() that subtract the identifier and two size fields
    // cannot wrap below zero.
    ASSERT_GT (valid.getSize(), identifierSize + 2 * sizeFieldSize);
    ASSERT_EQ (std::memcmp (static_cast<const char*> (valid.getData()) + valid.getSize() - identifierSize,
                            "JUCEPrivateData", identifierSize), 0);
    ASSERT_GT (privateSize (valid), 0u);

    // Settings that differ from both the defaults and the saved ones; each case starts from them.
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    setByName (*plugin, "Room", 0.5f);
    setByName (*plugin, "Output", 0.7f);
    settle (*plugin);
    juce::MemoryBlock before;
    plugin->getStateInformation (before);
    const auto beforeValues = parameterValues (*plugin);
    const auto beforeAudio = render (*plugin);
    // The two settings must sound clearly different, or one result could match both and the checks
    // below would not tell kept from restored.
    ASSERT_GT (largestDifference (beforeAudio, savedAudio), 1.0e-3);

    int index = 0;
    for (const auto& damage : damages())
    {
        // Several cases share a name, so the number tells them apart: 0 to 14 are the bit flips,
        // 15 to 24 the other sizes, 25 to 33 the cuts at the end. Case 30 thus removes 23 bytes.
        SCOPED_TRACE (juce::String (damage.name) + " (case " + juce::String (index++) + ")");

        // Undoes the previous case, so that a result equal to the saved settings comes from this
        // case's bytes.
        plugin->setStateInformation (before.getData(), (int) before.getSize());
        settle (*plugin);
        ASSERT_TRUE (sameValues (parameterValues (*plugin), beforeValues));

        const auto damaged = withComponentBytes (saved, damage.apply (valid));
        plugin->setStateInformation (damaged.getData(), (int) damaged.getSize());
        settle (*plugin);

        const auto afterValues = parameterValues (*plugin);
        const auto afterAudio = render (*plugin);
        ASSERT_TRUE (allFinite (afterAudio));

        const auto kept = largestDifference (afterAudio, beforeAudio) < 1.0e-6;
        const auto restored = largestDifference (afterAudio, savedAudio) < 1.0e-6;
        EXPECT_TRUE (kept || restored);
        // Audio and parameters must agree on one outcome: the old sound with the saved values
        // fails here although the check above passes.
        EXPECT_TRUE ((kept && sameValues (afterValues, beforeValues)) || (restored && sameValues (afterValues, savedValues)));
    }
}
