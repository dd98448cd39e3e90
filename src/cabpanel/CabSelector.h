#pragma once

#include "cabpanel/PanelSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TonvikAudioProcessor;

namespace vik
{
/** Number of factory IRs, at least 1. */
int factoryCabCount();

/** One cab's IR chooser: "<", a combo showing the IR the cab plays, ">". Lists the factory
    IRs in factory mode and the cab's user IRs in user mode; stepping wraps around. */
class CabSelector : public juce::Component
{
public:
    class CabComboBox : public juce::ComboBox
    {
    public:
        explicit CabComboBox (CabSelector& owner) : selector (&owner) {}
        void mouseDown (const juce::MouseEvent&) override;
        void showPopup() override {}

        CabSelector* selector;
    };

    class CabSelectorLookAndFeel;

    CabSelector (TonvikAudioProcessor&, juce::String parameterID, juce::String title);
    ~CabSelector() override;

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void refreshItems();
    juce::StringArray getItemNames() const;
    void selectFactoryCab (int index);

    bool isUserMode() const;
    int currentFactoryIndex() const;
    /** Status text with its " >" markers at the given time, or empty when none is due. */
    juce::String statusTextAt (juce::uint32 nowMs) const;
    /** Flash alpha at the given time (0 when none runs). */
    float flashAlphaAt (juce::uint32 nowMs) const;

    void flash();

    std::function<void (CabSelector&)> onOpenMenu;
    /** Called after the list changed: a library was published, or the cab went back to
        its factory IRs. */
    std::function<void()> onListChanged;
    TonvikAudioProcessor& processor;
    const juce::String parameterID;
    juce::uint32 flashStartMs = 0;
    juce::TextButton prevButton { "<", "<" };
    juce::TextButton nextButton { ">", ">" };
    CabComboBox combo { *this };
    std::unique_ptr<CabSelectorLookAndFeel> lookAndFeel;
    juce::String title;
    int cabNumber = 1;
    bool menuOpen = false;
    int lastBankVersion = -1;
    bool lastUserMode = false;
    juce::String statusText;
    juce::uint32 statusStartMs = 0;
    int statusStep = -1;
    MillisecondClock clock = systemMillisecondClock();

private:
    int cabIndex() const noexcept { return cabNumber - 1; }
    int activeUserIndex() const;
    void applySelection (int id);
    void step (int direction);
    void refreshComboItems (bool& listChanged);

    JUCE_DECLARE_NON_COPYABLE (CabSelector)
};
} // namespace vik
