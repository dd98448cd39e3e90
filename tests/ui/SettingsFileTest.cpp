/*
 * Writes a settings file of an exact byte size and reads one value back, so the size limit is
 * tested on both sides. At 65535 and 65536 bytes the stored 150 comes back, at 65537 the caller's
 * fallback 100.
 */
#include "ui/SettingsLocation.h"

#include <gtest/gtest.h>

TEST (SettingsFile, IsReadUpTo64KiBAndIgnoredAbove)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("settings-size.settings");
    const juce::String body ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"percent\" val=\"150\"/></PROPERTIES>\n");
    // The 7 is the length of both comment marks, 4 + 3.
    const auto sized = [&] (int bytes)
    {
        // A comment fills the file to the exact size.
        return body + "<!--" + juce::String::repeatedString (" ", bytes - body.getNumBytesAsUTF8() - 7) + "-->";
    };

    struct Case { int bytes; const char* expected; };
    for (const auto& c : { Case { 65535, "150" }, Case { 65536, "150" }, Case { 65537, "100" } })
    {
        SCOPED_TRACE (c.bytes);
        ASSERT_TRUE (file.replaceWithText (sized (c.bytes), false, false, "\n"));
        ASSERT_EQ (file.getSize(), c.bytes);
        EXPECT_EQ (zelmora::ui::readSettingValue (file, "percent", "100"), c.expected);
    }
    file.deleteFile();
}
