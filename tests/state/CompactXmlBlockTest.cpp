// The compact tagged XML block reads back as the tree written, through our reader and the
// framework's, and is never larger than the framework's own block.
#include "state/CompactXmlBlock.h"
#include "state/TaggedXmlBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
// Counting starts at 1 because a zero character would end the string. The result holds the 127
// characters from 1 to 127, control characters and markup included.
juce::String everyAsciiCharacter()
{
    juce::String text;
    for (juce::juce_wchar c = 1; c < 128; ++c)
        text += juce::String::charToString (c);
    return text;
}

// Gives the framework's own encoding of the same tree, which serves as the size limit in one test
// and as the exact expected bytes in the other.
juce::MemoryBlock frameworkBlock (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}
} // namespace

TEST (CompactXmlBlock, ValuesReadBackAsWrittenInNoMoreBytes)
{
    const struct
    {
        const char* name;
        juce::String value;
    } cases[] = {
        { "every ASCII character", everyAsciiCharacter() },
        { "markup characters", "&\"<>'&amp;]]>" },
        { "Cyrillic", juce::CharPointer_UTF8 ("/\xd0\x96\xd0\xb8\xd0\xb2\xd0\xbe\xd0\xb9 \xd0\xb7\xd0\xb2\xd1\x83\xd0\xba.wav") },
        { "beyond the basic plane", juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb8 \xf4\x8f\xbf\xbd") },
        { "a noncharacter the reader stands in with", juce::String::charToString (0xfdd0) + "x" },
        { "a lone surrogate, which is no UTF-8", "a" + juce::String::charToString (0xd800) + "b" },
        { "line ends and tabs", "a\r\nb\tc\rd\n" },
        { "empty", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::XmlElement root ("tonvikState");
        root.setAttribute ("v", c.value);
        root.setAttribute ("n", 12);
        // The doubled value puts a second run of the same characters on a child, so both the
        // escaping and the size limit are also tried below the root.
        root.createNewChildElement ("PARAM")->setAttribute ("w", c.value + c.value);
        root.createNewChildElement ("STATE_A")->addTextElement ("12.abc+DEF.");
        root.createNewChildElement ("EMPTY");

        juce::MemoryBlock block;
        tonvik::state::writeCompactXmlBlock (root, block);
        EXPECT_LE (block.getSize(), frameworkBlock (root).getSize());

        // The plausibility check must accept a block before it is parsed, so a failure here ends
        // the test. The size limit of 1 << 20 is 1048576 bytes.
        ASSERT_TRUE (tonvik::state::isPlausibleTaggedXmlBlock (block.getData(), block.getSize(), 1 << 20, 16));
        const auto ours = tonvik::state::parseTaggedXmlBlock (block.getData(), block.getSize());
        const auto framework = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        // The list holds plain pointers; the two results above own the trees and outlive the loop.
        for (const auto* read : { ours.get(), framework.get() })
        {
            ASSERT_NE (read, nullptr);
            // Passing false makes the order of attributes count as well, so v must still come
            // before n.
            EXPECT_TRUE (read->isEquivalentTo (&root, false)) << read->toString();
            EXPECT_EQ (read->getStringAttribute ("v"), c.value);
        }
    }
}

TEST (CompactXmlBlock, PlainTextIsWrittenAsTheFrameworkWritesIt)
{
    juce::XmlElement root ("tonvikState");
    root.setAttribute ("isStateA", "1");
    auto* slot = root.createNewChildElement ("STATE_A");
    slot->addTextElement ("5.AbC+.z");
    root.createNewChildElement ("UI")->setAttribute ("presetAPath", "User/My preset (2)");

    juce::MemoryBlock block;
    tonvik::state::writeCompactXmlBlock (root, block);
    EXPECT_TRUE (block == frameworkBlock (root));

    // Characters beyond ASCII take their UTF-8 bytes, not a reference of seven.
    root.setAttribute ("isStateA", juce::String (juce::CharPointer_UTF8 ("\xd0\x96")));
    // The block still holds the first result. The size below fits only if the writer replaces old
    // content instead of appending to it.
    tonvik::state::writeCompactXmlBlock (root, block);
    // The character is U+0416, decimal 1046. The framework writes &#1046; in 7 bytes and the
    // compact form takes 2, hence the difference of 5.
    EXPECT_EQ (block.getSize() + 5, frameworkBlock (root).getSize());
}
