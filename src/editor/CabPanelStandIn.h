#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TonvikAudioProcessor;

/** The empty cab area shown until the cab panel exists; it carries the panel's callbacks. */
class CabPanelStandIn : public juce::Component
{
public:
    explicit CabPanelStandIn (TonvikAudioProcessor&) { setInterceptsMouseClicks (false, false); }

    void setCabMenuCallback (std::function<void (juce::Component&)> callback) { cabMenuCallback = std::move (callback); }

    std::function<void (juce::Component&)> cabMenuCallback;
    std::function<void (int, int)> onRandomised;
    std::function<void()> onAlign;
};
