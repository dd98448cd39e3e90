#pragma once

// Included by the Standalone app only: the framework's window needs the app's entry points.
#include "plugin/NoAudioDeviceNotice.h"
#include "plugin/SavedAudioDevice.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace tonvik::plugin
{
/** The framework's Standalone window with a bar under its title while no audio device is
    open; the window grows by the bar, so the editor keeps its size. A saved setup that names
    no device opens the default one. */
class StandaloneWindow final : public juce::StandaloneFilterWindow
{
    // Before the bar, which starts out shown or hidden by the device then open.
    const bool openedDefaultForEmptySetup;

public:
    StandaloneWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings)
        : juce::StandaloneFilterWindow (title, background, settings, false),
          openedDefaultForEmptySetup (openDefaultForEmptySavedDevice (getDeviceManager(),
                                                                      pluginHolder->getNumInputChannels(),
                                                                      pluginHolder->getNumOutputChannels())),
          notice (getDeviceManager(), [this] { pluginHolder->showAudioSettingsDialog(); })
    {
        Component::addChildComponent (notice);
        notice.onVisibilityChange = [this] { makeRoomForNotice(); };
        makeRoomForNotice();
    }

    juce::BorderSize<int> getContentComponentBorder() override
    {
        auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
        border.setTop (border.getTop() + shownHeight);
        return border;
    }

    void resized() override
    {
        juce::StandaloneFilterWindow::resized();
        const auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
        notice.setBounds (border.getLeft(), border.getTop(), getWidth() - border.getLeftAndRight(), NoAudioDeviceNotice::height);
    }

    NoAudioDeviceNotice notice;

private:
    void makeRoomForNotice()
    {
        const auto wanted = notice.isVisible() ? NoAudioDeviceNotice::height : 0;
        const auto change = wanted - shownHeight;
        shownHeight = wanted;
        if (change != 0)
            setSize (getWidth(), getHeight() + change);
        resized();
    }

    int shownHeight = 0;
};
} // namespace tonvik::plugin
