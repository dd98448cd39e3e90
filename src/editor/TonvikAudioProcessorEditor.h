#pragma once

#include "cabpanel/CabView.h"
#include "editor/BrowserLaunch.h"
#include "editor/CabMenuLayout.h"
#include "editor/EditorClock.h"
#include "editor/EditorPanels.h"
#include "editor/PresetRow.h"
#include "editor/UserIRChooserLook.h"
#include "editor/EditorShortcuts.h"
#include "presetui/PresetListScan.h"
#include "presetui/SlotActions.h"
#include "plugin/TonvikAudioProcessor.h"
#include "ui/AaxAutomationEditor.h"
#include "ui/BarButton.h"
#include "ui/EphemeralOverlay.h"
#include "ui/HoverTooltips.h"
#include "ui/InteractiveSlider.h"
#include "ui/JoinedUnderlay.h"
#include "ui/LookAndFeels.h"
#include "ui/ModalStackOwner.h"
#include "ui/ShortcutPreference.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

/** The plug-in's main window, laid out at 992 x 640 and scaled as a whole by its wrapper. */
class TonvikAudioProcessorEditor : public zlmAaxAutomation::Editor,
                                   public juce::Button::Listener,
                                   public juce::ChangeListener,
                                   public juce::ComponentListener,
                                   public juce::AudioProcessorValueTreeState::Listener,
                                   public juce::AsyncUpdater,
                                   public zelmora::ui::ModalStackOwner
{
public:
    explicit TonvikAudioProcessorEditor (TonvikAudioProcessor&);
    ~TonvikAudioProcessorEditor() override;

    static constexpr int editorWidth = 992;
    static constexpr int editorHeight = 640;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Listeners and header button states
    void buttonClicked (juce::Button*) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void syncBypassOverlay();
    void refreshMonoStereoButton();
    void refreshClipButton();
    void applyShortcutToggleLook();
    void toggleLogoPanel();
    void setSettingsPanelOpen (bool open);

    struct ModeColours { juce::Colour background, text, hover; };
    static ModeColours getModeButtonColours (bool active);

    // Modal stack, callouts and z-order
    void notifyModalOpened (juce::Component* host) override;
    void notifyModalClosed (juce::Component* host) override;
    bool isDialogOpen() const override { return modalDepth > 0; }
    tonvik::MillisecondClock getDialogClock() const override { return millisecondClock; }
    void dismissPresetCallout();
    void dismissStateContextMenu();
    void dismissCabMenu();
    void restoreZOrder();
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void clearHeaderMenuHoverLock();
    void resetHeaderButtonHover();
    /** Closes the logo panel before a callout opens over it; callout openers call it first. */
    void prepareForCallout();

    // Commands and keyboard shortcuts
    void handleCommandMessage (int commandId) override;
    void parentHierarchyChanged() override;
    void installShortcutKeys();

    // Preset list, navigation, menu, saving and deletion
    /** Rescans the preset tree off the message thread; a scan under way starts over. */
    void rebuildPresetList();
    /** Starts a scan unless the list is built or one is under way. */
    void requestPresetList();
    juce::String defaultPresetChoice (const std::vector<PresetRow>& rows) const;
    void refreshPresetLabel();
    void loadPresetByName (const juce::String& name);
    void ensureSlotBaseline (int slot);
    void switchToSlot (bool toA);
    void stepPreset (int direction);
    void togglePresetCallout();
    void showPresetCalloutMenu();
    /** Gives an open preset menu the rows of the current list. */
    void refreshOpenPresetMenu();
    void doSavePreset();
    void handlePresetNameResult (int result, const juce::String& text);
    void savePresetWithName (const juce::String& name);
    void confirmAndDeleteCurrent();
    /** Deletes exactly the preset the confirmation named, once it was answered with 1. */
    void deleteNamedPreset (int answer, const juce::String& name);

    // A/B state menu
    void showStateContextMenuForSlot (int slot, juce::Component& anchor);
    void copySlotToOtherSlot (int from);
    void syncSlotInfoFromProcessor (int slot);
    void flashSlotButton (int slot);

    // Cab menus and alignment (filled in by the cab code)
    void showCabMenuFor (juce::Component& selector);
    void alignCabs (int cab1Index, int cab2Index, bool fromRandomise);
    /** Opens the chooser that imports user IR files and folders into cab 1 or 2. */
    void openUserCabPicker (int cab);
    /** Clears the open state and hover locks of the selector whose cab menu closed. */
    void releaseCabMenuSelector();
    /** Rebuilds the open cab menu's rows when its cab's list changed since they were built. */
    void refreshCabMenuRows();

    /** Opens the MANUAL and WEBSITE targets in the system's browser and later calls back on the
        message thread with whether that worked; tests replace it. */
    std::function<void (const juce::URL&, std::function<void (bool opened)>)> openLink =
        [this] (const juce::URL& url, std::function<void (bool)> onResult) { browserLaunch.open (url, std::move (onResult)); };
    tonvik::editor::BrowserLaunch browserLaunch;
    /** Opens the user manual, or the website when `website` and an address was set at build time. */
    void openManualOrWebsite (bool website);

    /** Millisecond source of the ignore windows and guards; tests replace it before use. */
    tonvik::MillisecondClock millisecondClock = tonvik::systemMillisecondClock();

    //==============================================================================
    /** Declared before every child and the tooltip window, so it outlives them. */
    zelmora::ui::GlobalLookAndFeelScope globalLook;
    zelmora::rt::MessageThreadPoller rtAsync { [this] { handleAsyncUpdate(); } };

    std::array<juce::String, 2> slotPresetPath { { "Factory/Default", "Factory/Default" } };
    std::array<std::atomic<bool>, 2> slotDirty { { false, false } };
    std::array<std::array<float, tonvik::ids::numTracked>, 2> slotBaseline {};
    std::array<std::atomic<bool>, 2> slotHasBaseline { { false, false } };
    std::vector<juce::String> trackedParamIds;
    std::unordered_map<juce::String, int> trackedParamIndex;
    std::atomic<juce::uint32> dirtyIgnoreUntilMs { 0 };

    TonvikAudioProcessor& processorRef;
    PlumoLookAndFeel plumoLookAndFeel;
    PresetManager* presetManager = nullptr;
    std::vector<PresetRow> presetRows;
    bool presetListBuilt = false;
    bool presetScanRunning = false;
    std::unique_ptr<tonvik::presetui::PresetListScan> presetScan;
    std::map<juce::String, bool> presetFolderExpanded;
    std::atomic<bool> presetLabelRefreshPending { false };
    std::atomic<bool> bypassChangedPending { false };
    std::atomic<bool> monoStereoChangedPending { false };
    std::atomic<bool> clipChangedPending { false };
    std::atomic<bool> bypassOnValue { false };

    int modalDepth = 0;
    juce::WeakReference<juce::Component> topModal;
    std::vector<juce::WeakReference<juce::Component>> modalStack;

    std::unique_ptr<vik::CabView> cabView;
    InteractiveSlider outputKnob, pushKnob, sizeKnob;

    juce::WeakReference<juce::Component> presetCallout, stateMenuCallout, cabMenuCallout;
    juce::WeakReference<juce::Component> cabMenuSelector;
    tonvik::cabmenu::ListState cabMenuListState;
    juce::CallOutBox* cabMenuCalloutPtr = nullptr;
    std::atomic<juce::uint32> presetCalloutReopenAfterMs { 0 };
    std::unique_ptr<juce::KeyListener> keyListener;
    std::unique_ptr<tonvik::editor::WindowShortcutBridge> windowShortcuts;
    std::unique_ptr<TransparentCalloutLaf_Global> calloutLookAndFeel;
    std::unique_ptr<ZelmoraHitboxLNF> logoToggleLookAndFeel;
    std::atomic<bool> shuttingDown { false };

    BarButton presetNameButton, prevPresetButton, nextPresetButton, slotAButton, slotBButton,
              settingsToggleButton, bypassButton;
    InfoPanel logoPanel;
    LogoPanelToggleButton logoPanelToggle;
    PanelClickAwayOverlay panelClickAway;
    InfoPanel settingsPanel;
    BarButton manualButton, websiteButton, shortcutButton, clipButton, monoStereoButton;
    juce::Image logoImage;
    zlmUiShortcuts::Subscription shortcutSubscription;
    UserIRChooserLook userIrChooserLook; // outlives the chooser
    std::unique_ptr<juce::FileChooser> userIrChooser;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputAttachment, pushAttachment,
                                                                          sizeAttachment;
    juce::Label outputCaption, pushCaption, sizeCaption;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    EphemeralOverlay bypassOverlay, presetFlashOverlay, buttonFlashOverlay;
    bool bypassOverlayShown = false;
    bool bypassVeilHeld = false;
    juce::Label versionLabel;
    juce::ComponentAnimator animator;
    zlmRescale::JoinedUnderlay headerUnderlay;
    HoverTooltips tooltips { *this, 700 };

    /** Texts of the output knob and of the percent knobs. */
    static juce::String outputKnobText (double value);
    static juce::String percentKnobText (double value);

private:
    /** Corner radius and rounded corners of a button, which its click flash copies. */
    struct ButtonShape
    {
        float radius = 12.0f;
        bool topLeft = true, topRight = true, bottomLeft = true, bottomRight = true;
    };
    void shapeButton (BarButton& button, ButtonShape shape);
    std::map<const juce::Component*, ButtonShape> buttonShapes;

    void setupKnob (InteractiveSlider& knob, const juce::String& knobType);
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
        attachEditorSlider (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID,
                            juce::Slider& slider);
    void syncSlotsFromProcessor();
    void copySlotMirrorsFromProcessor (int slot);
    bool copyDirtyFlagsFromProcessor();
    void showBypassVeil();
    void hideBypassVeil (bool atOnce);
    void flashButton (juce::Button& button, int pulses = 1);
    size_t activeSlot() const;
    void showPresetMessage (const juce::String& title, const juce::String& message);
    /** Stores a slot's flags and baseline, read together, into the editor's copies. */
    void copySlotInfo (int slot, const tonvik::presetui::SlotInfo& info);
    void focusTopModal();
    void keepFocusInDialogs();
    void showUserIrNotices();
    bool dirtyWindowOpen (juce::uint32 now);
    void raiseDirtyIgnoreWindow (juce::uint32 durationMs);
    juce::Array<BarButton*> presetHeaderButtons();
    static void cancelAnimationsRecursively (juce::ComponentAnimator& animator, juce::Component& component);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvikAudioProcessorEditor)
};
