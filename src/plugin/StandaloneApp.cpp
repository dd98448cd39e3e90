// The Standalone app: the framework's window around the plug-in, with its settings file
// (audio device, the plug-in's state) checked before the framework's reader sees it.
// A file that fails the check is not read: it is moved aside, the user is told where, and the
// app starts as it does the first time.
#include "plugin/EntryGuard.h"
#include "plugin/StandalonePluginState.h"
#include "plugin/StandaloneSettingsCheck.h"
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

        const auto file = options.getDefaultFile();
        juce::String notice;
        if (tonvik::plugin::canReadStandaloneSettings (file))
        {
            settings = std::make_unique<juce::PropertiesFile> (options);
        }
        else
        {
            const auto aside = tonvik::plugin::setAsideRefusedSettings (file);
            notice = tonvik::plugin::refusedSettingsNotice (file, aside);
            // Unmoved, the file is neither read nor written.
            settings = std::make_unique<juce::PropertiesFile> (aside != juce::File() ? file : juce::File(), options);
        }

        if (tonvik::plugin::dropUndecodablePluginState (*settings))
            std::cerr << getApplicationName() << ": the saved plug-in state cannot be read; starting from the defaults" << std::endl;

        // A plug-in that cannot be made ends the app with a message, not an exception.
        if (! tonvik::plugin::runStoppingExceptions ([this] {
                window = std::make_unique<tonvik::plugin::StandaloneWindow> (
                    getApplicationName(),
                    juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                    settings.get());
                window->setVisible (true);
            }))
        {
            std::cerr << getApplicationName() << ": the plug-in could not be started" << std::endl;
            window = nullptr;
            setApplicationReturnValue (1);
            quit();
        }
        else if (notice.isNotEmpty())
        {
            std::cerr << getApplicationName() << ": " << notice << std::endl;
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon,
                                                    getApplicationName() + ": settings not read", notice, {}, window.get());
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
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<tonvik::plugin::StandaloneWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new TonvikStandaloneApp();
}
