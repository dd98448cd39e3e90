#pragma once

#include "cabpanel/CabInteractiveSlider.h"
#include "cabpanel/CabSelector.h"
#include "cabpanel/PanelSupport.h"
#include "cabpanel/StripButtons.h"
#include "cabpanel/ValueLabelFader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class TonvikAudioProcessor;

namespace vik
{
/** The area of the EQ card in panel pixels; the EQ and UNMUD switches and LEDs are placed
    from its centre. */
extern const juce::Rectangle<float> eqCardArea;

/** A random index in 1..count other than both exclusions (or only the first when nothing else
    remains); nothing when count < 2. */
std::optional<int> pickRandomCabIndex (int count, int excludeA, int excludeB);

/** The cab panel under the editor's header: two cab strips, RANDO and ALIGN, blend and room,
    the EQ and UNMUD switches with the EQ card, and the wordmark. */
class CabView : public juce::Component,
                public juce::Timer,
                public juce::AudioProcessorValueTreeState::Listener
{
public:
    class BlendValueLabel;
    class EqCard;
    class NoDrawLookAndFeel;
    class MasterKnobLookAndFeel;
    class CabViewLNF;
    class XYSliderLookAndFeel;

    explicit CabView (TonvikAudioProcessor&);
    ~CabView() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void setCabMenuCallback (std::function<void (CabSelector&)> callback);
    void showAlignResult (float cab1DelayMs, float cab2DelayMs);
    void setSelectorStatus (int cab, const juce::String& text);

    /** Replaces the millisecond counter of the panel and of every widget it animates. */
    void setMillisecondClock (MillisecondClock clock);

    /** Ticks every frame while something in the panel moves; otherwise polls slowly for values
        changed elsewhere (parameters set off the message thread, the meter, user libraries),
        and not at all while the panel is not on screen. */
    static constexpr int frameTickMs = 16;
    static constexpr int idlePollMs = 125;
    /** Once settled for restAfterMs, it polls every restingPollMs. */
    static constexpr int restAfterMs = 2000;
    static constexpr int restingPollMs = 250;
    /** While polling slowly, how often the panel asks whether it is still on screen. */
    static constexpr int idleVisibilityCheckMs = 1000;
    /** Ticks every frame from now on until the panel has settled again. */
    void wakeTicks();

    /** Makes the slider attachment for a parameter ID (none when the ID is unknown) and tags the
        control for AAX automation. */
    static std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
        attachSlider (TonvikAudioProcessor&, juce::AudioProcessorValueTreeState&, const juce::String& id, juce::Slider&);

    // For the editor's alignment: the DELAY read-outs and the result waiting to be shown.
    ValueLabelFader* getCab1DelayFader() const noexcept { return cab1DelayFader.get(); }
    ValueLabelFader* getCab2DelayFader() const noexcept { return cab2DelayFader.get(); }
    void clearPendingAlignText() { pendingAlignText.clear(); }
    /** Shows the text on cab 1's or 2's DELAY read-out. */
    void showDelayReadout (int cab, const juce::String& text);

    std::function<void (int, int)> onRandomised;
    std::function<void()> onAlign;

private:
    friend struct CabViewTestAccess;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    std::unique_ptr<ButtonAttachment> attachButton (juce::AudioProcessorValueTreeState&, const juce::String& id, juce::Button&);
    void tagForAutomation (juce::Component&, const juce::String& id);
    void setupCabKnob (InteractiveSlider& knob, juce::Label& label, const juce::String& caption);
    void installDragHooks (InteractiveSlider& slider);
    std::function<juce::String()> volFormatter (const juce::String& id);
    std::function<juce::String()> delayFormatter (const juce::String& id);
    std::function<juce::String()> roomFormatter();
    void updateBlendReadout();
    void eqButtonClicked();

    void animateLeds (bool immediate, float dt);
    void syncEqButton();
    void syncEqCardState();
    void syncBlendSlider();
    void recolourEqCaptions();
    void stepMeter();
    void stepPendingAlignText();
    void stepEqCardFade (juce::uint32 now);
    void stepSelectorStatus (CabSelector& selector, juce::uint32 now);
    void randomise();
    void align();
    void fadeBack (ValueLabelFader* fader, juce::uint32 now);
    void showOnDelayLabel (const juce::String& text, ValueLabelFader* target, ValueLabelFader* other, int cab);
    void repaintAround (const juce::Component& c, int margin);
    void endActiveDragGestures();
    bool isSettled (juce::uint32 nowMs) const;
    void paceTicks (bool settled, juce::uint32 nowMs);

    void renderBackground();
    void drawToggleSwitch (juce::Graphics&, float centreX, float position);
    void drawLedPair (juce::Graphics&, juce::Colour dark, juce::Colour bright, float centreX, float brightness, float glow);

    bool eqIsOn() const;
    bool unmudIsOn() const;
    juce::uint32 now() const { return millisecondClock(); }

    MillisecondClock millisecondClock = systemMillisecondClock();

    TonvikAudioProcessor& processor;
    std::unique_ptr<NoDrawLookAndFeel> noDrawLookAndFeel;
    std::unique_ptr<MasterKnobLookAndFeel> masterKnobLookAndFeel;
    std::unique_ptr<CabViewLNF> panelLookAndFeel;
    std::unique_ptr<XYSliderLookAndFeel> xySliderLookAndFeel;
    std::unique_ptr<EqCard> eqCard;
    class MouseWake;
    std::unique_ptr<MouseWake> mouseWake;
    juce::TextButton eqButton;
    juce::TextButton unmudButton;
    CabIconButton randoButton { 0 };
    CabIconButton alignButton { 1 };
    std::unique_ptr<ButtonAttachment> unmudAttachment;
    juce::AudioParameterBool* eqBypassParam = nullptr;
    std::atomic<float>* cab1OnValue = nullptr;
    std::atomic<float>* cab2OnValue = nullptr;
    std::atomic<float>* unmudOnValue = nullptr;
    std::unique_ptr<CabSelector> cab1Selector, cab2Selector;
    InteractiveSlider cab1VolKnob, cab1DelayKnob, cab2VolKnob, cab2DelayKnob;
    PhaseFlipButton cab1PhaseButton, cab2PhaseButton;
    OnOffButton cab1OnButton, cab2OnButton;
    InteractiveSlider blendSlider, roomSlider;
    juce::Label cab1VolLabel, cab1DelayLabel, cab2VolLabel, cab2DelayLabel, roomLabel;
    std::unique_ptr<BlendValueLabel> blendLabel;
    std::unique_ptr<ValueLabelFader> cab1VolFader, cab1DelayFader, cab2VolFader, cab2DelayFader;
    juce::String pendingAlignText;
    int pendingAlignCab = 1;
    std::unique_ptr<ValueLabelFader> roomFader;
    std::unique_ptr<SliderAttachment> cab1VolAttachment, cab1DelayAttachment, cab2VolAttachment,
        cab2DelayAttachment, blendAttachment, roomAttachment;
    std::unique_ptr<ButtonAttachment> cab1PhaseAttachment, cab2PhaseAttachment, cab1OnAttachment, cab2OnAttachment;
    std::atomic<bool> eqUnmudChanged { true };
    std::atomic<bool> cabPowerChanged { true };
    juce::Image backgroundImage;
    std::unique_ptr<juce::Drawable> wordmark;
    juce::uint32 lastTimerTickMs = 0;
    juce::uint32 lastVisibilityCheckMs = 0, settledSinceMs = 0;
    bool lastOnScreen = false, settledBefore = false;
    int meterStamp = 0;
    int meterStaleTicks = 0;
    float meterHeldDb = 0.0f, meterShownDb = 0.0f;
    float eqSwitchLevel = 0.0f, unmudSwitchLevel = 0.0f;
    float eqLedLevel = 0.0f, unmudLedLevel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabView)
};

/** The blend read-out: the two cabs' shares between arrows pointing at the active cabs. */
class CabView::BlendValueLabel : public juce::Label
{
public:
    void paint (juce::Graphics&) override;

    bool leftActive = true;
    bool rightActive = true;
};

/** The blend read-out text for a shown blend with the two active flags. */
juce::String blendReadoutText (float blend, bool leftActive, bool rightActive);
} // namespace vik
