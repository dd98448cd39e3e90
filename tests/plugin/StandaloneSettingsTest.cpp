// The Standalone app's settings file is read by the framework only when it is absent or
// passes the check: a regular file, not too large, XML nested no deeper than the guard
// allows, values stored as XML text included. The check never waits on a FIFO.
#include "plugin/StandaloneSettingsCheck.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace
{
using tonvik::plugin::canReadStandaloneSettings;
using tonvik::plugin::maxStandaloneSettingsBytes;

/** `depth` elements inside each other; escaped, as a value's text. */
juce::String nested (const std::string& tag, int depth, bool escaped = false)
{
    const std::string lt = escaped ? "&lt;" : "<", gt = escaped ? "&gt;" : ">";
    std::string open, close;
    for (int i = 0; i < depth; ++i)
    {
        open += lt + tag + gt;
        close += lt + "/" + tag + gt;
    }
    return open + close;
}

juce::String repeated (char c, size_t count)
{
    return std::string (count, c);
}

/** A settings file as the framework writes it, with an audio device setup and a state. */
juce::String frameworkSettings (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (file, options);
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "none");
    settings.setValue ("audioSetup", &setup);
    settings.setValue ("shouldMuteInput", true);
    settings.setValue ("filterState", juce::MemoryBlock (3000, true).toBase64Encoding());
    settings.saveIfNeeded();
    return file.loadFileAsString();
}

/** The check, run on a thread of its own: a check that blocks fails here after a while
    instead of hanging the suite; the FIFO is then opened for writing to release it. */
bool checkWithWatchdog (const juce::File& file)
{
    auto result = std::async (std::launch::async, [file] { return canReadStandaloneSettings (file); });
    if (result.wait_for (std::chrono::seconds (20)) == std::future_status::ready)
        return result.get();

    ADD_FAILURE() << "the check blocked on " << file.getFullPathName();
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    result.wait();
    if (fd >= 0)
        ::close (fd);
    return true;
}
} // namespace

TEST (StandaloneSettings, OnlyAnAbsentOrGuardedFileIsHandedToTheFrameworksReader)
{
    const auto folder = juce::File::createTempFile ("settings");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Tonvik.settings");

    EXPECT_TRUE (checkWithWatchdog (file)) << "a first start";

    const auto written = frameworkSettings (folder.getChildFile ("written.settings"));
    ASSERT_TRUE (written.contains ("DEVICESETUP"));

    const auto deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"audioSetup\">"
                      + nested ("DEVICESETUP", 30000) + "</VALUE></PROPERTIES>";
    const auto deepInText = "<PROPERTIES><VALUE name=\"audioSetup\" val=\""
                            + nested ("a", 30000, true)
                            + "\"/></PROPERTIES>";
    auto oversize = written.replace ("</PROPERTIES>", "<VALUE name=\"pad\" val=\""
                                     + repeated ('x', maxStandaloneSettingsBytes) + "\"/></PROPERTIES>");

    const struct
    {
        const char* name;
        juce::String content;
        bool readable;
    } cases[] = {
        { "written by the framework", written, true },
        { "just under the size limit", written.replace ("</PROPERTIES>", "<VALUE name=\"pad\" val=\""
                                           + repeated ('x', maxStandaloneSettingsBytes - (size_t) written.length() - 64)
                                           + "\"/></PROPERTIES>"), true },
        { "30,000 levels deep", deep, false },
        { "30,000 levels deep in a value's text", deepInText, false },
        { "over the size limit", oversize, false },
        { "a long value of entity references", written.replace ("</PROPERTIES>", "<VALUE name=\"pad\" val=\""
                                                  + nested ("", 100000, true) + "\"/></PROPERTIES>"), false },
        { "a path with a few", written.replace ("</PROPERTIES>", "<VALUE name=\"lastStateFile\" val=\"/a &amp; b/&quot;c&quot;.xml\"/></PROPERTIES>"), true },
        { "garbage", juce::String::repeatedString ("\x01\xff garbage ", 1000), false },
        { "not XML", "audioSetup=1", false },
        { "cut short", written.substring (0, written.length() / 2), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithData (c.content.toRawUTF8(), c.content.getNumBytesAsUTF8()));
        EXPECT_EQ (checkWithWatchdog (file), c.readable);
    }

    ASSERT_TRUE (file.deleteFile());
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (checkWithWatchdog (file)) << "a FIFO";

    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    EXPECT_FALSE (checkWithWatchdog (file)) << "a folder";

    ASSERT_TRUE (file.deleteRecursively());
    const auto fifo = folder.getChildFile ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (fifo.createSymbolicLink (file, true));
    EXPECT_FALSE (checkWithWatchdog (file)) << "a link to a FIFO";

    folder.deleteRecursively();
}
