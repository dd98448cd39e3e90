/*
 * Builds the cab panel, places its controls at fixed coordinates and ties them to the processor's
 * parameters. The constructor works in a strict order: look and feels first, then controls and
 * their callbacks, then attachments, and last the parameter listeners, the mouse listener and the
 * timer, which can call back into the finished view. The destructor takes those last three down
 * first. Most controls follow their parameter through an attachment; the EQ button is synced by
 * hand because it shows the inverse of a bypass parameter. The blend slider also depends on which
 * cabs are on.
 */
#include "cabpanel/CabView.h"

#include "cabpanel/CabViewLookAndFeels.h"
#include "cabpanel/EqCard.h"
#include "cabpanel/HoverLevels.h"
#include "plugin/TonvikAudioProcessor.h"
#include "resources/EmbeddedResources.h"
#include "ui/EmbeddedFonts.h"

#include <cmath>

namespace vik
{
// Spans x 44 to 944, the outer edges of the two cab selectors, with its centre at 494. resized()
// derives the EQ and unmud button positions from that centre.
const juce::Rectangle<float> eqCardArea (44.0f, 236.0f, 900.0f, 308.0f);

namespace
{
// The constructor and the destructor both walk this array, so each listener added is also removed.
// An id added here is covered on both sides.
const char* const listenedParameterIds[] = { "cabEqBypass", "unmudOn", "cab1On", "cab2On", "cabBlend" };

const juce::Identifier aaxParameterKey ("zlmAaxAutomationParameter");

void tagComponentForAutomation (TonvikAudioProcessor& processor, juce::Component& control, const juce::String& id)
{
    // The property is set for the AAX wrapper alone; in other formats the control is left
    // untouched.
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_AAX)
        return;
    // Clearing first means that a missing or non-automatable parameter leaves no index behind.
    control.getProperties().remove (aaxParameterKey);
    if (auto* param = processor.apvts.getParameter (id); param != nullptr && param->isAutomatable())
        control.getProperties().set (aaxParameterKey, param->getParameterIndex());
}

int roundHalfEven (float v)
{
    // With the default rounding mode, nearbyint takes halves to the even neighbour: 204.5 becomes
    // 204 and 739.5 becomes 740. juce::roundToInt is not promised to treat halves this way on each
    // platform, so the layout uses this helper.
    return (int) std::nearbyint ((double) v);
}
} // namespace

juce::String blendReadoutText (float blend, bool leftActive, bool rightActive)
{
    if (! (leftActive && rightActive))
        return "100%";
    // The right share is 100 minus the rounded left one, so the pair adds up to 100. A blend of
    // 0.3 reads "70% | 30%"; with one side inactive the text is a plain "100%".
    const auto n = juce::roundToInt ((1.0f - blend) * 100.0f);
    return juce::String (n) + "% | " + juce::String (100 - n) + "%";
}

//==============================================================================
/** Any mouse activity inside the panel may start a hover fade, a drag read-out or a flash. */
class CabView::MouseWake : public juce::MouseListener
{
public:
    explicit MouseWake (CabView& v) : view (v) {}

    void mouseMove (const juce::MouseEvent&) override { view.wakeTicks(); }
    void mouseEnter (const juce::MouseEvent&) override { view.wakeTicks(); }
    void mouseExit (const juce::MouseEvent&) override { view.wakeTicks(); }
    void mouseDown (const juce::MouseEvent&) override { view.wakeTicks(); }
    void mouseDrag (const juce::MouseEvent&) override { view.wakeTicks(); }
    void mouseUp (const juce::MouseEvent&) override { view.wakeTicks(); }
    void mouseDoubleClick (const juce::MouseEvent&) override { view.wakeTicks(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { view.wakeTicks(); }

private:
    CabView& view;
};

CabView::CabView (TonvikAudioProcessor& p)
    : processor (p),
      cab1PhaseButton (*p.apvtsRef, "cab1PhaseFlip"),
      cab2PhaseButton (*p.apvtsRef, "cab2PhaseFlip"),
      cab1OnButton (*p.apvtsRef, "cab1On"),
      cab2OnButton (*p.apvtsRef, "cab2On"),
      blendLabel (std::make_unique<BlendValueLabel>())
{
    auto& tree = *processor.apvtsRef;

    // These point at the live values inside the tree, so later reads need no lookup by id. They
    // must be set before the first updateBlendReadout() below, which reads the two cab switches
    // through them.
    cab1OnValue = tree.getRawParameterValue ("cab1On");
    cab2OnValue = tree.getRawParameterValue ("cab2On");
    unmudOnValue = tree.getRawParameterValue ("unmudOn");

    int wordmarkSize = 0;
    // The wordmark stays null when the resource is missing, is empty or cannot be parsed as an
    // image.
    if (const auto* data = findEmbeddedResource ("TONVIK_WORDMARK_svg", wordmarkSize); data != nullptr && wordmarkSize > 0)
        wordmark = juce::Drawable::createFromImageData (data, (size_t) wordmarkSize);

    // Components keep a bare pointer to their look and feel and do not own it. These objects must
    // therefore exist before the setLookAndFeel calls below and be detached in the destructor.
    noDrawLookAndFeel = std::make_unique<NoDrawLookAndFeel>();
    masterKnobLookAndFeel = std::make_unique<MasterKnobLookAndFeel>();
    panelLookAndFeel = std::make_unique<CabViewLNF>();
    xySliderLookAndFeel = std::make_unique<XYSliderLookAndFeel>();

    setLookAndFeel (panelLookAndFeel.get());
    setOpaque (false);

    cab1Selector = std::make_unique<CabSelector> (processor, "cab1Index", "CAB 1");
    cab2Selector = std::make_unique<CabSelector> (processor, "cab2Index", "CAB 2");

    for (auto* c : std::initializer_list<juce::Component*> { cab1Selector.get(), cab2Selector.get(), &cab1OnButton,
                                                             &cab2OnButton, &cab1PhaseButton, &cab2PhaseButton })
        addAndMakeVisible (c);
    for (auto* b : std::initializer_list<juce::Button*> { &cab1OnButton, &cab2OnButton, &cab1PhaseButton, &cab2PhaseButton })
        b->setWantsKeyboardFocus (false);

    cab1OnAttachment = attachButton (tree, "cab1On", cab1OnButton);
    cab2OnAttachment = attachButton (tree, "cab2On", cab2OnButton);

    setupCabKnob (cab1VolKnob, cab1VolLabel, "VOL");
    setupCabKnob (cab1DelayKnob, cab1DelayLabel, "DELAY");
    // The two figures fill DragExtent's normal and withShift in that order and replace the
    // defaults of 500 and 4000.
    cab1DelayKnob.dragExtent = { 2200, 1100 };
    setupCabKnob (cab2VolKnob, cab2VolLabel, "VOL");
    setupCabKnob (cab2DelayKnob, cab2DelayLabel, "DELAY");
    cab2DelayKnob.dragExtent = { 2200, 1100 };

    const auto mode = ValueLabelFader::Mode::captionAtRest;
    cab1VolFader = std::make_unique<ValueLabelFader> (cab1VolKnob, cab1VolLabel, volFormatter ("cab1Vol"), mode, "VOL", 2500.0, 250.0);
    cab1DelayFader = std::make_unique<ValueLabelFader> (cab1DelayKnob, cab1DelayLabel, delayFormatter ("cab1Delay"), mode, "DELAY", 2500.0, 250.0);
    cab2VolFader = std::make_unique<ValueLabelFader> (cab2VolKnob, cab2VolLabel, volFormatter ("cab2Vol"), mode, "VOL", 2500.0, 250.0);
    cab2DelayFader = std::make_unique<ValueLabelFader> (cab2DelayKnob, cab2DelayLabel, delayFormatter ("cab2Delay"), mode, "DELAY", 2500.0, 250.0);

    // Comes after the faders are built, because installDragHooks wraps whatever drag handlers a
    // slider already has. Handlers assigned later would replace the hooks.
    for (auto* knob : { &cab1VolKnob, &cab1DelayKnob, &cab2VolKnob, &cab2DelayKnob })
        installDragHooks (*knob);

    for (auto* slider : { &blendSlider, &roomSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // A click on the track leaves the value where it is; the thumb moves by dragging and does
        // not jump to the mouse.
        slider->setSliderSnapsToMousePosition (false);
        slider->setLookAndFeel (xySliderLookAndFeel.get());
        slider->setWantsKeyboardFocus (false);
        addAndMakeVisible (slider);
        slider->dragExtent = { 425, 3400 };
    }
    blendSlider.getProperties().set ("zlmHideProgressFill", true);

    roomLabel.setJustificationType (juce::Justification::centred);
    roomLabel.setFont (makeMontserratFont (18.0f));
    roomLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (roomLabel);
    roomFader = std::make_unique<ValueLabelFader> (roomSlider, roomLabel, roomFormatter(), mode, "ROOM", 2500.0, 250.0);

    for (auto* slider : { &blendSlider, &roomSlider })
    {
        hover::registerWidget (*slider, false);
        installDragHooks (*slider);
    }

    blendLabel->setJustificationType (juce::Justification::centred);
    blendLabel->setFont (makeMontserratFont (18.0f));
    blendLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    // The label lies over the slider's lower edge: the slider covers y 95 to 129 and the label
    // starts at 123. Since the label is added later and sits on top, it would otherwise take the
    // clicks in that strip.
    blendLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*blendLabel);

    // Set before the blend attachment is made, so the parameter's initial value updates the
    // read-out when it moves the slider. The direct call covers the case where the value does not
    // change.
    blendSlider.onValueChange = [this] { updateBlendReadout(); };
    updateBlendReadout();

    cab1VolAttachment = attachSlider (processor, tree, "cab1Vol", cab1VolKnob);
    cab1DelayAttachment = attachSlider (processor, tree, "cab1Delay", cab1DelayKnob);
    cab2VolAttachment = attachSlider (processor, tree, "cab2Vol", cab2VolKnob);
    cab2DelayAttachment = attachSlider (processor, tree, "cab2Delay", cab2DelayKnob);
    blendAttachment = attachSlider (processor, tree, "cabBlend", blendSlider);
    roomAttachment = attachSlider (processor, tree, "shortRoomMix", roomSlider);

    cab1PhaseAttachment = attachButton (tree, "cab1PhaseFlip", cab1PhaseButton);
    cab2PhaseAttachment = attachButton (tree, "cab2PhaseFlip", cab2PhaseButton);

    syncBlendSlider();

    // The card receives this look and feel by reference, so it has to be created earlier in the
    // constructor.
    eqCard = std::make_unique<EqCard> (processor, *noDrawLookAndFeel);
    addAndMakeVisible (*eqCard);
    recolourEqCaptions();

    addAndMakeVisible (eqButton);
    eqButton.setClickingTogglesState (true);
    eqButton.setButtonText ({});
    eqButton.setLookAndFeel (noDrawLookAndFeel.get());
    eqButton.setWantsKeyboardFocus (false);
    tagForAutomation (eqButton, "cabEqBypass");
    // No attachment is used here: the button is lit when the bypass parameter is false, while an
    // attachment would copy the value as it is. The pointer is null if the parameter is missing or
    // is not a bool, and eqIsOn() then reports off.
    eqBypassParam = dynamic_cast<juce::AudioParameterBool*> (tree.getParameter ("cabEqBypass"));
    eqButton.setToggleState (eqIsOn(), juce::dontSendNotification);

    addAndMakeVisible (unmudButton);
    unmudButton.setClickingTogglesState (true);
    unmudButton.setButtonText ({});
    unmudButton.setLookAndFeel (noDrawLookAndFeel.get());
    unmudButton.setWantsKeyboardFocus (false);
    // Button and parameter have the same sense here, so a plain attachment will do. Without the
    // parameter the button just toggles by itself.
    if (tree.getParameter ("unmudOn") != nullptr)
        unmudAttachment = std::make_unique<ButtonAttachment> (tree, "unmudOn", unmudButton);
    tagForAutomation (unmudButton, "unmudOn");

    addAndMakeVisible (randoButton);
    randoButton.setTooltip ("Picks two random cabs, then aligns them.");
    randoButton.onClick = [this] { randomise(); };

    addAndMakeVisible (alignButton);
    alignButton.setTooltip ("Lines cab 2 up with cab 1: sets the DELAY knobs and cab 2's PH for the fullest blend.");
    alignButton.onClick = [this] { align(); };

    eqButton.onClick = [this] { eqButtonClicked(); };

    syncEqButton();
    syncEqCardState();
    animateLeds (true, 0.0f);

    // JUCE may call a parameter listener on whichever thread changes the value, so registration
    // waits until the controls exist.
    for (auto* id : listenedParameterIds)
        tree.addParameterListener (id, this);

    // The true argument also delivers events from nested children, so activity over a knob or
    // inside the EQ card wakes the ticks as well.
    mouseWake = std::make_unique<MouseWake> (*this);
    addMouseListener (mouseWake.get(), true);

    // Stamped right before the timer starts, so time measured from it does not include
    // construction.
    lastTimerTickMs = now();
    startTimer (frameTickMs);
}

CabView::~CabView()
{
    // The timer, the mouse listener and the parameter listeners all call into this object, so they
    // are stopped while its members are still whole. mouseWake must be removed before it is
    // destroyed, as the component holds a bare pointer to it.
    stopTimer();
    removeMouseListener (mouseWake.get());
    for (auto* id : listenedParameterIds)
        processor.apvtsRef->removeParameterListener (id, this);

    // The button callbacks capture this, so they are cleared before teardown goes further.
    eqButton.onClick = nullptr;
    randoButton.onClick = nullptr;
    alignButton.onClick = nullptr;
    onRandomised = nullptr;
    onAlign = nullptr;

    for (auto* selector : { cab1Selector.get(), cab2Selector.get() })
        if (selector != nullptr)
            selector->onOpenMenu = nullptr;

    // Done while the children still exist, because they are found through this component.
    hover::forgetInside (*this);

    // The panel itself is in the list too, since it uses panelLookAndFeel. A component must not
    // outlast a look and feel that it still points to.
    for (auto* c : std::initializer_list<juce::Component*> { &cab1VolKnob, &cab1DelayKnob, &cab2VolKnob, &cab2DelayKnob,
                                                             &blendSlider, &roomSlider, &unmudButton, &eqButton, this })
        c->setLookAndFeel (nullptr);

    // The attachments never end a gesture themselves: end those of drags still running
    // (the EQ card does the same for its faders).
    endActiveDragGestures();
}

void CabView::endActiveDragGestures()
{
    // This list and the attachments array below are matched by position, so a new slider has to go
    // into both at the same place.
    const std::pair<InteractiveSlider*, const char*> sliders[] = {
        { &cab1VolKnob, "cab1Vol" }, { &cab1DelayKnob, "cab1Delay" }, { &cab2VolKnob, "cab2Vol" },
        { &cab2DelayKnob, "cab2Delay" }, { &blendSlider, "cabBlend" }, { &roomSlider, "shortRoomMix" },
    };
    const std::unique_ptr<SliderAttachment>* attachments[] = { &cab1VolAttachment, &cab1DelayAttachment, &cab2VolAttachment,
                                                               &cab2DelayAttachment, &blendAttachment, &roomAttachment };
    // A gesture is ended just for a slider that is in a drag and has an attachment, as the
    // attachment is what began it. JUCE asserts on an end without a begin, and a missing end
    // leaves the host treating the parameter as still held.
    for (size_t i = 0; i < std::size (sliders); ++i)
        if (sliders[i].first->isDragActive() && *attachments[i] != nullptr)
            if (auto* param = processor.apvtsRef->getParameter (sliders[i].second))
                param->endChangeGesture();
}

//==============================================================================
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    CabView::attachSlider (TonvikAudioProcessor& p, juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                           juce::Slider& slider)
{
    // A missing parameter gives a null attachment. The control then stays visible and usable but
    // is neither bound nor tagged, and users of the attachment must test for null.
    if (tree.getParameter (id) == nullptr)
        return nullptr;
    auto attachment = std::make_unique<SliderAttachment> (tree, id, slider);
    tagComponentForAutomation (p, slider, id);
    return attachment;
}

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
    CabView::attachButton (juce::AudioProcessorValueTreeState& tree, const juce::String& id, juce::Button& button)
{
    // Same contract as attachSlider: null for an unknown id, with the button left unbound.
    if (tree.getParameter (id) == nullptr)
        return nullptr;
    auto attachment = std::make_unique<ButtonAttachment> (tree, id, button);
    tagForAutomation (button, id);
    return attachment;
}

void CabView::tagForAutomation (juce::Component& control, const juce::String& id)
{
    tagComponentForAutomation (processor, control, id);
}

void CabView::setupCabKnob (InteractiveSlider& knob, juce::Label& label, const juce::String& caption)
{
    // masterKnobLookAndFeel must already exist when this runs. The label is added to the panel and
    // not to the knob, so moving a knob does not move its caption; resized() places both.
    knob.setLookAndFeel (masterKnobLookAndFeel.get());
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setWantsKeyboardFocus (false);
    addAndMakeVisible (knob);
    hover::registerWidget (knob, false);

    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (makeMontserratFont (18.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (label);
}

void CabView::installDragHooks (InteractiveSlider& slider)
{
    // The hooks check a safe pointer because an earlier handler could delete the slider before
    // they touch it.
    juce::Component::SafePointer<InteractiveSlider> safe (&slider);
    // The existing handler is copied into the capture before the assignment replaces it, so both
    // run. Calling this twice on one slider would stack the hooks.
    slider.onDragStart = [safe, previous = slider.onDragStart]
    {
        if (previous)
            previous();
        if (safe != nullptr)
            hover::setPressed (*safe, true);
    };
    // Mirrors the start hook in reverse: the pressed state is cleared before the earlier handler
    // runs, whereas at the start it is set after it.
    slider.onDragEnd = [safe, previous = slider.onDragEnd]
    {
        if (safe != nullptr)
            hover::setPressed (*safe, false);
        if (previous)
            previous();
    };
}

std::function<juce::String()> CabView::volFormatter (const juce::String& id)
{
    // The lambda keeps the pointer to the parameter's live value and needs no access to the view.
    // It reads the parameter, not the knob: 1.5 gives "1.5dB", and an unknown id gives an empty
    // string.
    auto* value = processor.apvtsRef->getRawParameterValue (id);
    return [value]
    {
        return value != nullptr ? juce::String (value->load(), 1) + "dB" : juce::String();
    };
}

std::function<juce::String()> CabView::delayFormatter (const juce::String& id)
{
    // Works like volFormatter but with three decimals, so 0.25 reads "0.250ms" and small alignment
    // steps stay visible.
    auto* value = processor.apvtsRef->getRawParameterValue (id);
    return [value]
    {
        return value != nullptr ? juce::String (value->load(), 3) + "ms" : juce::String();
    };
}

std::function<juce::String()> CabView::roomFormatter()
{
    // Unlike the two formatters above, this one reads the slider and captures this, so it must not
    // be called after the view is gone. A value of 0.256 reads "26%".
    return [this]
    {
        const auto v = juce::jlimit (0.0, 1.0, roomSlider.getValue());
        return juce::String (juce::roundToInt (v * 100.0)) + "%";
    };
}

void CabView::updateBlendReadout()
{
    const auto on1 = rawIsOn (cab1OnValue);
    const auto on2 = rawIsOn (cab2OnValue);
    auto b = (float) blendSlider.getValue();
    // With a cab off the slider is moved to match: cab 1 alone gives 0, cab 2 alone gives 1,
    // neither gives 0.5. Sending no notification keeps this from calling back into this method and
    // from reaching the attachment, so the blend parameter keeps its stored value.
    if (! (on1 && on2))
    {
        b = on1 ? 0.0f : on2 ? 1.0f : 0.5f;
        blendSlider.setValue (b, juce::dontSendNotification);
    }
    // Each side counts as active unless the blend is fully at the other end. A blend of 1 leaves
    // just the right side and reads "100%"; with both cabs off, 0.5 reads "50% | 50%".
    blendLabel->leftActive = b < 1.0f;
    blendLabel->rightActive = b > 0.0f;
    blendLabel->setText (blendReadoutText (b, blendLabel->leftActive, blendLabel->rightActive), juce::dontSendNotification);
    blendLabel->repaint();
}

void CabView::eqButtonClicked()
{
    // JUCE has already flipped the button when onClick runs, so this is the new state. Lit means
    // EQ on, which is bypass 0.
    const auto toggled = eqButton.getToggleState();
    if (eqBypassParam != nullptr)
    {
        eqBypassParam->beginChangeGesture();
        eqBypassParam->setValueNotifyingHost (toggled ? 0.0f : 1.0f);
        eqBypassParam->endChangeGesture();
    }
    // The state is read back from the parameter, so the button shows what is really in force. If
    // the parameter is missing, the button returns to off.
    eqButton.setToggleState (eqIsOn(), juce::dontSendNotification);
    syncEqCardState();
    repaintAround (eqButton, 24);
    if (eqCard != nullptr)
        eqCard->repaint();
}

bool CabView::eqIsOn() const
{
    // A missing parameter counts as EQ off, which also keeps the callers free of null tests.
    return eqBypassParam != nullptr && eqBypassParam->get() == false;
}

bool CabView::unmudIsOn() const
{
    return rawIsOn (unmudOnValue);
}

void CabView::repaintAround (const juce::Component& c, int margin)
{
    // Repaints the panel itself around the control, cropped to the panel. For the EQ button at 89,
    // 184 with size 115 by 40, a margin of 24 gives 65, 160 with size 163 by 88.
    const auto area = c.getBounds().expanded (margin).getIntersection (getLocalBounds());
    if (! area.isEmpty())
        repaint (area);
}

void CabView::setCabMenuCallback (std::function<void (CabSelector&)> callback)
{
    // Both selectors get a copy of the same callback; the CabSelector passed to it tells which cab
    // asked. An empty callback turns the menu off.
    for (auto* selector : { cab1Selector.get(), cab2Selector.get() })
        if (selector != nullptr)
            selector->onOpenMenu = callback;
}

void CabView::setMillisecondClock (MillisecondClock clock)
{
    // Start stamps and current times must come from the same clock or the elapsed times are
    // meaningless, so each timed part gets the new one.
    millisecondClock = clock;
    for (auto* selector : { cab1Selector.get(), cab2Selector.get() })
        if (selector != nullptr)
            selector->clock = clock;
    randoButton.clock = clock;
    alignButton.clock = clock;
    for (auto* fader : { cab1VolFader.get(), cab1DelayFader.get(), cab2VolFader.get(), cab2DelayFader.get(), roomFader.get() })
        if (fader != nullptr)
            fader->clock = clock;
    if (eqCard != nullptr)
        for (auto& fader : eqCard->faders)
            fader->clock = clock;
    // The old stamp came from the previous clock, so it is taken again.
    lastTimerTickMs = now();
}

//==============================================================================
void CabView::resized()
{
    // Dropped on each resize, so an image made for the former size is not kept.
    backgroundImage = {};

    cab1Selector->setBounds (44, 24, 384, 40);
    cab2Selector->setBounds (560, 24, 384, 40);
    // The strips hang from the selector centres, 44 + 192 = 236 and 560 + 192 = 752, so moving a
    // selector moves its controls along.
    const auto c1 = cab1Selector->getBounds().getCentreX();
    const auto c2 = cab2Selector->getBounds().getCentreX();

    // The two buttons fill the space between the selectors, at x 445 to 485 and 503 to 543. Each
    // is 17 from its neighbouring selector.
    randoButton.setBounds (cab1Selector->getRight() + 17, 24, 40, 40);
    alignButton.setBounds (cab2Selector->getX() - 57, 24, 40, 40);

    const auto placeStrip = [] (int c, juce::Slider& vol, juce::Button& on, juce::Button& ph, juce::Slider& delay)
    {
        // Symmetric about c with gaps of 16. The 64-pixel knobs at y 80 and the 40-pixel buttons
        // at y 92 share the centre line y 112.
        vol.setBounds (c - 128, 80, 64, 64);
        on.setBounds (c - 48, 92, 40, 40);
        ph.setBounds (c + 8, 92, 40, 40);
        delay.setBounds (c + 64, 80, 64, 64);
    };
    placeStrip (c1, cab1VolKnob, cab1OnButton, cab1PhaseButton, cab1DelayKnob);
    placeStrip (c2, cab2VolKnob, cab2OnButton, cab2PhaseButton, cab2DelayKnob);

    // Captions are 96 wide, more than the 64 of a knob, so a value such as "0.250ms" has room. For
    // cab 1 VOL the centre is 140 and the label runs from 92 to 188.
    for (auto [knob, label] : { std::pair<juce::Slider*, juce::Label*> { &cab1VolKnob, &cab1VolLabel },
                                { &cab1DelayKnob, &cab1DelayLabel },
                                { &cab2VolKnob, &cab2VolLabel },
                                { &cab2DelayKnob, &cab2DelayLabel } })
        label->setBounds (knob->getBounds().getCentreX() - 48, knob->getBottom(), 96, 16);

    blendSlider.setBounds (392, 95, 204, 34);
    // Must be placed before the room controls, which are measured from its bottom edge at 147: the
    // room slider lands at y 157 and its label at 185.
    blendLabel->setBounds (398, 123, 192, 24);
    roomSlider.setBounds (392, blendLabel->getBottom() + 10, 204, 34);
    roomLabel.setBounds (398, blendLabel->getBottom() + 38, 192, 24);

    // The centre is 494, so l is 109 and r is 879. The EQ button runs from 89 to 204 and the unmud
    // button from 740 to 899. Rounding each edge and taking the width as the difference keeps both
    // edges on whole pixels.
    const auto l = eqCardArea.getCentreX() - 385.0f;
    const auto r = eqCardArea.getCentreX() + 385.0f;
    const auto eqLeft = roundHalfEven (l - 20.0f), eqRight = roundHalfEven (l + 95.5f);
    const auto unmudLeft = roundHalfEven (r - 139.5f), unmudRight = roundHalfEven (r + 20.0f);
    eqButton.setBounds (eqLeft, 184, eqRight - eqLeft, 40);
    unmudButton.setBounds (unmudLeft, 184, unmudRight - unmudLeft, 40);

    // The area already has whole-number edges, so the container equals it. The card starts at y
    // 236, 12 below the two buttons.
    eqCard->setBounds (eqCardArea.getSmallestIntegerContainer());
}
} // namespace vik
