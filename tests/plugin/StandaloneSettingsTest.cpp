// The Standalone app's settings file is read by the framework only when it is absent or
// passes the check: a regular file, not too large, XML nested no deeper than the guard
// allows, every value the framework reads as XML again included, in whatever form the file
// holds it. Every file the framework writes passes. The check never waits on a FIFO; a file
// it refuses is kept aside, never replaced.
#include "plugin/StandaloneSettingsCheck.h"
#include "state/ParameterTreeChecks.h"
#include "support/Sanitizers.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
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

/** `count` characters of `alphabet` in turn. */
juce::String cycled (const juce::String& alphabet, int count)
{
    juce::String text;
    for (int i = 0; i < count; ++i)
        text += alphabet[i % alphabet.length()];
    return text;
}

/** A settings file as the framework writes it, with an audio device setup and a state. */
juce::String frameworkSettings (const juce::File& file, const juce::String& deviceName = "default",
                                const juce::String& lastStateFile = {})
{
    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (file, options);
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    setup.setAttribute ("audioOutputDeviceName", deviceName);
    setup.setAttribute ("audioInputDeviceName", deviceName);
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", deviceName);
    settings.setValue ("audioSetup", &setup);
    settings.setValue ("shouldMuteInput", true);
    settings.setValue ("filterState", juce::MemoryBlock (3000, true).toBase64Encoding());
    if (lastStateFile.isNotEmpty())
        settings.setValue ("lastStateFile", lastStateFile);
    settings.saveIfNeeded();
    return file.loadFileAsString();
}

/** A settings file whose audio setup value is `value` (one or more VALUE elements' worth). */
juce::String settingsWithAudioSetup (const juce::String& value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + value
           + "<VALUE name=\"shouldMuteInput\" val=\"1\"/></PROPERTIES>";
}

/** The framework's reader on `file`, every value asked for as XML, as the app does with its
    audio setup: false when it does not finish within a while. */
bool frameworkReadsInAMoment (const juce::File& file)
{
    auto result = std::async (std::launch::async, [file]
    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile settings (file, options);
        for (const auto& key : settings.getAllProperties().getAllKeys())
            settings.getXmlValue (key);
        return settings.isValidFile();
    });
    if (result.wait_for (std::chrono::seconds (20)) == std::future_status::ready)
        return result.get();
    ADD_FAILURE() << "the framework's reader did not finish; ending the test process";
    std::quick_exit (1);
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
        // The limit follows the largest plug-in state, about 100 MB: a sanitizer's check of a
        // file that size takes longer than the watchdog that tells a blocked check.
        if (tonvik::test::underSanitizer && c.readable && c.content.length() > 8 * 1024 * 1024)
            continue;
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

TEST (StandaloneSettings, EveryFileTheFrameworkWritesIsRead)
{
    const auto folder = juce::File::createTempFile ("settings");
    ASSERT_TRUE (folder.createDirectory());

    // The framework writes each non-ASCII character and each of & " < > in an attribute as one
    // reference; the audio setup is XML text in an attribute, so a device name's references
    // are written twice over.
    const struct
    {
        const char* name;
        juce::String deviceName, lastStateFile;
    } cases[] = {
        { "a Cyrillic device name of 100 characters",
          cycled (juce::CharPointer_UTF8 ("\xd0\x97\xd0\xb2\xd1\x83\xd0\xba\xd0\xbe\xd0\xb2\xd0\xb0\xd1\x8f "
                                          "\xd0\xba\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0 \xd0\xa8\xd1\x91\xd0\xbf\xd0\xbe\xd1\x82"), 100), {} },
        { "a Greek device name of 100 characters",
          cycled (juce::CharPointer_UTF8 ("\xce\x9a\xce\xac\xcf\x81\xcf\x84\xce\xb1 \xce\xae\xcf\x87\xce\xbf\xcf\x85 "
                                          "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1"), 100), {} },
        { "a Japanese device name of 100 characters",
          cycled (juce::CharPointer_UTF8 ("\xe3\x82\xaa\xe3\x83\xbc\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xaa"
                                          "\xe9\x9f\xb3\xe5\xa3\xb0\xe3\x82\xab\xe3\x83\xbc\xe3\x83\x89"), 100), {} },
        { "a device name of 1000 quotation marks and ampersands", cycled ("\"&<>", 1000), {} },
        { "a state file path of 4096 quotation marks", "default", "/" + cycled ("\"", 4095) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (juce::String (c.name).replaceCharacter (' ', '_') + ".settings");
        const auto written = frameworkSettings (file, c.deviceName, c.lastStateFile);
        ASSERT_TRUE (written.contains ("audioSetup"));

        EXPECT_TRUE (checkWithWatchdog (file));

        juce::PropertiesFile::Options options;
        juce::PropertiesFile settings (file, options);
        const auto setup = settings.getXmlValue ("audioSetup");
        ASSERT_NE (setup, nullptr);
        EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"), c.deviceName);
    }

    folder.deleteRecursively();
}

TEST (StandaloneSettings, NestedXmlIsCheckedInEveryFormTheFrameworkReadsItIn)
{
    const auto folder = juce::File::createTempFile ("settings");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Tonvik.settings");

    // Beyond the depth the check allows, with few references: only the check of the nested
    // value can refuse these; the file around them passes.
    const auto deepWith = [] (const std::string& lt, const std::string& gt, int levels = 12)
    {
        std::string open, close;
        for (int i = 0; i < levels; ++i)
        {
            open += lt + "a" + gt;
            close += lt + "/a" + gt;
        }
        return juce::String (open + close);
    };
    const auto deep = deepWith ("&lt;", "&gt;");
    const auto inVal = [] (const juce::String& text) { return "<VALUE name=\"audioSetup\" val=\"" + text + "\"/>"; };
    // Raw in the file; written out again by the reader as a reference per character.
    const auto cyrillic = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xd0\x96"), 300000);

    const struct
    {
        const char* name;
        juce::String value;
        bool readable;
    } cases[] = {
        { "escaped as named references", inVal (deep), false },
        { "escaped as upper-case named references", inVal (deepWith ("&LT;", "&Gt;")), false },
        { "escaped as decimal references", inVal (deepWith ("&#60;", "&#62;")), false },
        { "escaped as hexadecimal references", inVal (deepWith ("&#x3C;", "&#X3e;")), false },
        { "in single quotes", "<VALUE name='audioSetup' val='" + deep + "'/>", false },
        { "behind spaces", inVal ("   " + deep), false },
        { "behind a tab and line breaks written as references", inVal ("&#9;&#10;&#13;&#x20;" + deep), false },
        { "behind a comment", inVal ("&lt;!-- saved --&gt;" + deep), false },
        { "behind an XML declaration", inVal ("&lt;?xml version=&quot;1.0&quot;?&gt; " + deep), false },
        { "behind a document type", inVal ("&lt;!DOCTYPE a&gt;" + deep), false },
        { "in a later value of the same name", inVal ("&lt;a/&gt;") + inVal (deep), false },
        { "as an element whose attribute the reader writes out as a reference per character",
          "<VALUE name=\"audioSetup\"><DEVICESETUP audioOutputDeviceName=\"" + cyrillic + "\"/></VALUE>", false },
        { "as an element beside a harmless val",
          "<VALUE name=\"audioSetup\" val=\"&lt;a/&gt;\"><DEVICESETUP name=\"" + cyrillic + "\"/></VALUE>", false },
        { "as an element of a few levels", "<VALUE name=\"audioSetup\"><DEVICESETUP><MIDIINPUT name=\"x\"/></DEVICESETUP></VALUE>",
          true },
        { "a few levels behind spaces", inVal ("  " + deepWith ("&lt;", "&gt;", 4)), true },
        // The reader writes text back escaped: the framework's parser then finds no element.
        { "as text", "<VALUE name=\"audioSetup\">" + deepWith ("&lt;", "&gt;", 30000) + "</VALUE>", true },
        { "as CDATA", "<VALUE name=\"audioSetup\"><![CDATA[" + deepWith ("<", ">", 30000) + "]]></VALUE>", true },
        { "behind other text", inVal ("device " + deep), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto content = settingsWithAudioSetup (c.value);
        ASSERT_TRUE (file.replaceWithData (content.toRawUTF8(), content.getNumBytesAsUTF8()));
        const auto readable = checkWithWatchdog (file);
        EXPECT_EQ (readable, c.readable);
        if (readable)
            EXPECT_TRUE (frameworkReadsInAMoment (file));
    }

    folder.deleteRecursively();
}

TEST (StandaloneSettings, ARefusedFileIsKeptBesideTheNewOne)
{
    const auto folder = juce::File::createTempFile ("settings");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Tonvik.settings");

    const juce::String first = "<PROPERTIES><VALUE name=\"audioSetup\" val=\"" + nested ("a", 30000, true) + "\"/>";
    ASSERT_TRUE (file.replaceWithText (first));
    ASSERT_FALSE (canReadStandaloneSettings (file));

    const auto aside = tonvik::plugin::setAsideRefusedSettings (file);
    EXPECT_EQ (aside, folder.getChildFile ("Tonvik.settings.bad"));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (aside.loadFileAsString(), first);
    EXPECT_TRUE (tonvik::plugin::refusedSettingsNotice (file, aside).contains (aside.getFullPathName()));

    // The settings written next are refused in turn: the first file stays as it was.
    ASSERT_TRUE (file.replaceWithText ("not XML"));
    const auto second = tonvik::plugin::setAsideRefusedSettings (file);
    EXPECT_NE (second, aside);
    EXPECT_EQ (second.getParentDirectory(), folder);
    EXPECT_EQ (second.loadFileAsString(), "not XML");
    EXPECT_EQ (aside.loadFileAsString(), first);

    EXPECT_TRUE (tonvik::plugin::refusedSettingsNotice (file, {}).contains ("not be saved"));
    folder.deleteRecursively();
}

TEST (StandaloneSettings, OneEntityBudgetSpansTheFileAndEveryValueReadAgain)
{
    const auto folder = juce::File::createTempFile ("settings");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Tonvik.settings");

    // The work of a value is its references times its length. A value as text (val) holds
    // n references in about 9n characters in the file and n in about 5n once read again; an
    // element's attribute of n Cyrillic letters holds none in the file and, written out again
    // by the reader, n references in 7n characters.
    const auto budget = (double) tonvik::state::maxEntityExpansionWork;
    const auto referencesFor = [budget] (double share, double workPerSquare)
    {
        return (size_t) std::sqrt (share * budget / workPerSquare);
    };
    const auto asText = [] (size_t n)
    {
        return "<VALUE name=\"audioSetup\" val=\"&lt;a b=&quot;" + juce::String::repeatedString ("&amp;amp;", (int) n)
               + "&quot;/&gt;\"/>";
    };
    const auto asElements = [] (int count, size_t n)
    {
        juce::String values;
        for (int i = 0; i < count; ++i)
            values << "<VALUE name=\"value" << i << "\"><DEVICESETUP name=\""
                   << juce::String::repeatedString (juce::CharPointer_UTF8 ("\xd0\x96"), (int) n) << "\"/></VALUE>";
        return values;
    };
    const auto perElement = referencesFor (0.3, 7.0);

    const struct
    {
        const char* name;
        juce::String values;
        bool readable;
    } cases[] = {
        { "a value as text, itself and read again within the budget", asText (referencesFor (0.9, 14.0)), true },
        { "a value as text within the budget, over it with its reading again",
          asText (referencesFor (1.3, 14.0)), false },
        { "three elements of 3/10 of the budget each", asElements (3, perElement), true },
        { "four of them", asElements (4, perElement), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto content = settingsWithAudioSetup (c.values);
        ASSERT_TRUE (file.replaceWithData (content.toRawUTF8(), content.getNumBytesAsUTF8()));
        EXPECT_EQ (checkWithWatchdog (file), c.readable);
    }

    folder.deleteRecursively();
}
