// The Standalone app: the framework's window around the plug-in, with its settings file
// (audio device, the plug-in's state) checked before the framework's reader sees it.
// A file that fails the check is not read: it is moved aside, the user is told where, and the
// app starts as it does the first time. A plug-in state that the plug-in refuses is dropped and
// the file as it was copied aside, the user told; settings that cannot be saved are told once.
#include "plugin/EntryGuard.h"
#include "plugin/StandalonePluginState.h"
#include "plugin/StandaloneSettingsCheck.h"
#include "plugin/StandaloneSettingsFile.h"
#include "plugin/StandaloneWindow.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdlib>
#include <iostream>

namespace
{
class TonvikStandaloneApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
       #if JUCE_LINUX || JUCE_BSD
        // With no display to open there is no window to show: say so and end, as X programs do.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            const char* display = std::getenv ("DISPLAY");
            std::cerr << getApplicationName() << ": cannot open a display (DISPLAY is \""
                      << (display != nullptr ? display : "") << "\")" << std::endl;
            setApplicationReturnValue (1);
            quit();
            return;
        }
       #endif

        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif

        // Read and written where a link leads, so that the link stays.
        const auto file = tonvik::plugin::settingsFileBehindLinks (options.getDefaultFile());
        juce::StringArray notices;
        auto noticeTitle = getApplicationName() + ": settings not saved";
        if (tonvik::plugin::canReadStandaloneSettings (file))
        {
            settings = std::make_unique<juce::PropertiesFile> (file, options);
        }
        else
        {
            const auto aside = tonvik::plugin::setAsideRefusedSettings (file);
            notices.add (tonvik::plugin::refusedSettingsNotice (file, aside));
            noticeTitle = getApplicationName() + ": settings not read";
            // Unmoved, the file is neither read nor written.
            settings = std::make_unique<juce::PropertiesFile> (aside != juce::File() ? file : juce::File(), options);
        }

        const auto canSave = tonvik::plugin::canSaveSettingsAt (file);
        const auto hadUnsavedChanges = settings->needsToBeSaved();
        const auto pluginState = tonvik::plugin::takePluginState (*settings);

        // A plug-in that cannot be made ends the app with a message, not an exception.
        auto stateRefused = false;
        if (! tonvik::plugin::runStoppingExceptions ([&] {
                window = std::make_unique<tonvik::plugin::StandaloneWindow> (
                    getApplicationName(),
                    juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                    settings.get());
                if (pluginState.has_value())
                    stateRefused = ! restoreSavedPluginState (*pluginState, hadUnsavedChanges);
                window->setVisible (true);
            }))
        {
            std::cerr << getApplicationName() << ": the plug-in could not be started" << std::endl;
            window = nullptr;
            setApplicationReturnValue (1);
            quit();
            return;
        }

        if (stateRefused)
        {
            // The session's state replaces it at quit; the file as it was is kept beside it.
            const auto copy = tonvik::plugin::keepCopyOfSettings (file);
            notices.add (tonvik::plugin::refusedPluginStateNotice (file, copy, canSave));
            noticeTitle = getApplicationName() + ": settings not read";
        }

        // A refused file left where it was is not written either, and its notice says so.
        if (! canSave && settings->getFile() != juce::File())
            notices.add (tonvik::plugin::unsavedSettingsNotice (file));

        if (! notices.isEmpty())
        {
            const auto notice = notices.joinIntoString ("\n\n");
            std::cerr << getApplicationName() << ": " << notice << std::endl;
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, noticeTitle, notice, {},
                                                    window.get());
        }
    }

    void shutdown() override
    {
        window = nullptr;
        if (settings != nullptr)
            settings->saveIfNeeded();
        settings = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    /** Hands the plug-in the state taken from the settings before the window was made, and puts
        it back as it was read when the plug-in takes it. False when it was refused. */
    bool restoreSavedPluginState (const juce::String& state, bool hadUnsavedChanges)
    {
        if (! tonvik::plugin::restorePluginState (*window->getAudioProcessor(), state))
            return false;

        settings->setValue (tonvik::plugin::standalonePluginStateKey, state);
        settings->setNeedsToBeSaved (hadUnsavedChanges);
        return true;
    }

    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<tonvik::plugin::StandaloneWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new TonvikStandaloneApp();
}
