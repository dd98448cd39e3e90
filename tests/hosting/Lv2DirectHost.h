#pragma once

// The built LV2 library driven directly through its C interface, as a host built on
// lilv drives it: loaded, instantiated with the features it needs, run with patch
// messages on its atom ports, state saved and restored through its state interface,
// cleaned up and unloaded.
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
    /** Instantiated and, unless `activateAtStart` is false, activated. */
    explicit Lv2DirectHost (bool activateAtStart = true);
    ~Lv2DirectHost();

    bool isValid() const noexcept { return handle != nullptr && state != nullptr; }

    /** A value the plug-in sent on its output port in a patch:Set: its atom type's URI
        (atom:Float, atom:Int, atom:Bool...) and the value. */
    struct SentValue
    {
        juce::String type;
        double value = 0.0;
    };

    /** The patch:Set messages of one block's output, by property URI. */
    using SentValues = std::map<juce::String, SentValue>;

    /** A message on the input port: a patch:Get of `property` (of everything when it
        is empty), a patch:Set of it with a value of atom type `type`, or the transport's
        time:Position with the speed `value` (0 stopped, 1 rolling). */
    struct HostMessage
    {
        enum class Kind { get, set, position };

        Kind kind = Kind::get;
        juce::String property, type;
        double value = 0.0;

        static HostMessage get (const juce::String& propertyUri = {}) { return { Kind::get, propertyUri, {}, 0.0 }; }
        static HostMessage set (const juce::String& propertyUri, const juce::String& typeUri, double v) { return { Kind::set, propertyUri, typeUri, v }; }
        static HostMessage position (double speed) { return { Kind::position, {}, {}, speed }; }
    };

    /** Runs one block of silence with `messages` on the input port. */
    SentValues runBlock (const std::vector<HostMessage>& messages = {});

    /** The state text the plug-in stores, or an empty string when it stores none. */
    juce::String savedState();

    /** Restores a state text of the type a saved one has; the plug-in's status. */
    LV2_State_Status restoreState (const juce::String& text);

    /** Prepares the instance to play, as a host does before its first `run`; and back. */
    void activate();
    void deactivate();

    /** Runs `blocks` blocks of noise through the active instance, back to back. */
    void play (int blocks);

    /** The last block's audio on output `channel` (0 or 1), and whether its event output was
        an empty sequence. */
    const std::vector<float>& output (int channel) const { return audio[(size_t) (2 + channel)]; }
    bool sentAnEmptySequence();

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
    juce::String unmap (LV2_URID urid) const;
    void connectPorts();

    std::map<std::string, LV2_URID> urids;
    static constexpr int blockLength = 256;
    std::vector<std::vector<float>> audio;
    std::vector<uint64_t> inputSequence, outputSequence;
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle self, const char* uri)
                              { return static_cast<Lv2DirectHost*> (self)->map (uri); } };
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    const LV2_State_Interface* state = nullptr;
    LV2_URID stateKey = 0;
    int32_t maxBlockLength = 512;
    bool active = false;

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
