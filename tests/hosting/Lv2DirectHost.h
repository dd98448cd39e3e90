#pragma once

// The built LV2 library driven directly through its C interface, as a host built on
// lilv drives it: loaded, instantiated with the features it needs, state saved and
// restored through its state interface, cleaned up and unloaded.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

namespace tonvik::hosting
{
class Lv2DirectHost
{
public:
    Lv2DirectHost();
    ~Lv2DirectHost();

    bool isValid() const noexcept { return handle != nullptr && state != nullptr; }

    /** The state text the plug-in stores, or an empty string when it stores none. */
    juce::String savedState();

    /** Restores a state text of the type a saved one has; the plug-in's status. */
    LV2_State_Status restoreState (const juce::String& text);

    /** Prepares the instance to play, as a host does before its first `run`; and back. */
    void activate();
    void deactivate();

    /** Runs `blocks` blocks of 512 samples of noise through the active instance, back to back. */
    void play (int blocks);

    /** Opens the plug-in's editor inside a native parent window; false when it fails. */
    bool openEditor (void* parentWindow);

    /** One turn of the editor's idle loop. */
    void idleEditor();

    /** Turns of the editor's idle loop and of this process's messages for `milliseconds`. */
    void idleEditorFor (int milliseconds);

    /** Idles the editor until it has asked for `width`, within a bound far above a busy
        machine's need; whether it did. */
    bool idleEditorUntilWidth (int width);

    /** The size the editor last asked its host for. */
    int editorWidth() const noexcept { return requestedWidth; }
    int editorHeight() const noexcept { return requestedHeight; }

    void closeEditor();

private:
    LV2_URID map (const char* uri);

    std::map<std::string, LV2_URID> urids;
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle self, const char* uri)
                              { return static_cast<Lv2DirectHost*> (self)->map (uri); } };
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    const LV2_State_Interface* state = nullptr;
    LV2_URID stateKey = 0;
    int32_t maxBlockLength = 512;
    std::vector<std::vector<float>> audio;
    std::vector<uint64_t> atomIn, atomOut;
    std::vector<float> controls;

    const LV2UI_Descriptor* uiDescriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* uiIdle = nullptr;
    int requestedWidth = 0, requestedHeight = 0;
    LV2UI_Resize resizeFeature { this, [] (LV2UI_Feature_Handle self, int width, int height)
                                 {
                                     static_cast<Lv2DirectHost*> (self)->requestedWidth = width;
                                     static_cast<Lv2DirectHost*> (self)->requestedHeight = height;
                                     return 0;
                                 } };
};
} // namespace tonvik::hosting
