# The VST3 and LV2 wrappers are compiled from a copy of JUCE's plug-in client module
# in the build tree, with these changes (Debian's JUCE stays as installed):
#  - VST3: the private-data trailer of a saved state is bounds-checked before use and
#    read by a checked reader; a stream is read to its end without overwriting itself.
#  - VST3 and LV2: a state that the wrapper or the plug-in refuses is reported to the
#    host as a failure (the plug-in answers through plugin/CheckedStateRestore.h); the
#    VST3 controller's setComponentState refuses the same bytes as the component did.
#  - LV2 in a GTK 3 host: a resizable editor's size limits go into its window's size
#    hints, which suil reads as the smallest and largest size it may give it; a size the
#    editor asks for is the smallest until the host's window has grown to it.
#  - VST3 and LV2: no exception leaves a function the host calls (plugin/EntryGuard.h); a
#    block that threw is silent, a state that threw is refused; the LV2 state's base-64 count
#    is checked before it is decoded.
#  - LV2: the TTL's scale points carry plain parameter values (0, 1, 2 for a choice
#    of three), matching lv2:minimum and lv2:maximum. Switches are declared atom:Bool
#    (without bounds, which Qtractor's check boxes do not survive), choices and whole
#    numbers atom:Int, and their values travel in those types; no port-only property
#    (lv2:portProperty, pg:group) on a parameter. Every parameter's value goes to the
#    host when an instance starts, when the plug-in announces a wholesale change (a
#    restored state, another slot) and in answer to patch:Get.
#  - LV2 metadata: no preset without a name, the maintainer's address as mailto: or
#    none, the UI's extension data and optional features as LV2 defines them.
#  - LV2 run: a block in which no parameter and no state changed exchanges no change flag
#    (one flag over the parameters' flag words, read before them).
#  - LV2 instantiate asks for nothing but urid:map: the block length options are read in any
#    numeric form, or a default taken when there are none; run takes a block of any length,
#    in pieces of the prepared length. An exception from a parameter's listener while run
#    applies a host's value reaches run's guard.
#  - LV2: deleting an instance keeps the message thread's callbacks out until its processor
#    and the wrapper's listeners to it are gone, whatever thread the host deletes it on.
#  - VST3: the edit controller's terminate and deletion keep the message thread's callbacks
#    out while it stops listening to the processor (its own parameter listeners included).
#  - Linux message thread of the LV2 wrapper (and of VST3 until the host lends its run
#    loop): waits for messages and descriptor events instead of waking every millisecond,
#    and leaves the X connection to the first editor instead of opening it at start.
# Every change looks for its anchor text and stops the configure step if JUCE changed.

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/TonvikWriteIfChanged.cmake)

function(_tonvik_anchor content anchor from out_position)
    string(FIND "${content}" "${anchor}" position)
    if(from GREATER 0)
        string(SUBSTRING "${content}" ${from} -1 rest)
        string(FIND "${rest}" "${anchor}" position)
        if(position GREATER_EQUAL 0)
            math(EXPR position "${position} + ${from}")
        endif()
    endif()
    if(position LESS 0)
        message(FATAL_ERROR "JUCE patch: '${anchor}' not found; the JUCE version differs from 7.0.5")
    endif()
    set(${out_position} ${position} PARENT_SCOPE)
endfunction()

# Replaces the text from `begin` up to (not including) the first `end` after it.
function(_tonvik_splice content_var begin end replacement_file)
    set(content "${${content_var}}")
    _tonvik_anchor("${content}" "${begin}" 0 first)
    _tonvik_anchor("${content}" "${end}" ${first} last)
    file(READ "${replacement_file}" replacement)
    string(SUBSTRING "${content}" 0 ${first} head)
    string(SUBSTRING "${content}" ${last} -1 tail)
    set(${content_var} "${head}${replacement}${tail}" PARENT_SCOPE)
endfunction()

function(_tonvik_replace_once content_var anchor replacement)
    set(content "${${content_var}}")
    _tonvik_anchor("${content}" "${anchor}" 0 unused)
    string(REPLACE "${anchor}" "${replacement}" content "${content}")
    set(${content_var} "${content}" PARENT_SCOPE)
endfunction()

# For a patched copy of JUCE module `module` in the build tree: sets `<prefix>_target` (the
# module's own target), `<prefix>_original` and `<prefix>_copy` (the module's folders).
function(_tonvik_module_copy_paths module prefix)
    get_target_property(module_target juce::${module} ALIASED_TARGET)
    if(NOT module_target)
        set(module_target juce::${module})
    endif()
    get_target_property(module_path ${module_target} INTERFACE_JUCE_MODULE_PATH)
    set(${prefix}_target ${module_target} PARENT_SCOPE)
    set(${prefix}_original "${module_path}/${module}" PARENT_SCOPE)
    set(${prefix}_copy "${CMAKE_BINARY_DIR}/juce-patched/${module}" PARENT_SCOPE)
endfunction()

# Compiles the module's target from its copy.
function(_tonvik_use_module_copy module_target original copy)
    get_target_property(sources ${module_target} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${original}/" "${copy}/")
    set_property(TARGET ${module_target} PROPERTY INTERFACE_SOURCES ${sources})
endfunction()

# Makes a method that a host calls stop every exception: the method keeps its name and calls
# the framework's body, renamed `<name>Unguarded`; a throw returns `failure`.
function(_tonvik_guard_entry content_var ret name rest failure args)
    set(replacement "${ret} PLUGIN_API ${name}${rest} override\n    {\n        return tonvik::plugin::valueStoppingExceptions<${ret}> (${failure}, [&] { return ${name}Unguarded (${args}); });\n    }\n\n    ${ret} ${name}Unguarded${rest}")
    set(content "${${content_var}}")
    _tonvik_replace_once(content "${ret} PLUGIN_API ${name}${rest} override" "${replacement}")
    set(${content_var} "${content}" PARENT_SCOPE)
endfunction()

# The VST3 component's, controller's, editor view's and factory's methods that do work.
function(_tonvik_guard_vst3_entries content_var)
    set(vst3 "${${content_var}}")
    foreach(entry
            "initialize|(FUnknown* context)|context" "initialize|(FUnknown* hostContext)|hostContext"
            "terminate|()|" "connect|(IConnectionPoint* other)|other" "notify|(Vst::IMessage* message)|message"
            "setActive|(TBool state)|state" "setState|(IBStream* state)|state" "getState|(IBStream* state)|state"
            "setComponentState|(IBStream* stream)|stream" "setChannelContextInfos|(Vst::IAttributeList* list)|list"
            "setupProcessing|(Vst::ProcessSetup& newSetup)|newSetup" "setProcessing|(TBool state)|state"
            "setBusArrangements|(Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,\n                                           Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts)|inputs, numIns, outputs, numOuts"
            "activateBus|(Vst::MediaType type,\n                                    Vst::BusDirection dir,\n                                    Steinberg::int32 index,\n                                    TBool state)|type, dir, index, state"
            "attached|(void* parent, FIDString type)|parent, type" "removed|()|" "onSize|(ViewRect* newSize)|newSize"
            "getSize|(ViewRect* size)|size" "checkSizeConstraint|(ViewRect* rectToCheck)|rectToCheck"
            "createInstance|(FIDString cid, FIDString sourceIid, void** obj)|cid, sourceIid, obj")
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 name)
        list(GET parts 1 rest)
        list(GET parts 2 args)
        if(NOT rest STREQUAL "()")
            set(rest " ${rest}")
        endif()
        _tonvik_guard_entry(vst3 "tresult" "${name}" "${rest}" "kInternalError" "${args}")
    endforeach()
    _tonvik_guard_entry(vst3 "IPlugView*" "createView" " (const char* name)" "nullptr" "name")

    # The parameters' text and value calls, made by the host through the SDK's controller.
    _tonvik_replace_once(vst3 "        bool setNormalized (Vst::ParamValue v) override\n"
        "        bool setNormalized (Vst::ParamValue v) override\n        {\n            return tonvik::plugin::valueStoppingExceptions (false, [&] { return setNormalizedUnguarded (v); });\n        }\n\n        bool setNormalizedUnguarded (Vst::ParamValue v)\n")
    _tonvik_replace_once(vst3 "        void toString (Vst::ParamValue value, Vst::String128 result) const override\n"
        "        void toString (Vst::ParamValue value, Vst::String128 result) const override\n        {\n            if (! tonvik::plugin::runStoppingExceptions ([&] { toStringUnguarded (value, result); }))\n                result[0] = 0;\n        }\n\n        void toStringUnguarded (Vst::ParamValue value, Vst::String128 result) const\n")
    _tonvik_replace_once(vst3 "        bool fromString (const Vst::TChar* text, Vst::ParamValue& outValueNormalized) const override\n"
        "        bool fromString (const Vst::TChar* text, Vst::ParamValue& outValueNormalized) const override\n        {\n            return tonvik::plugin::valueStoppingExceptions (false, [&] { return fromStringUnguarded (text, outValueNormalized); });\n        }\n\n        bool fromStringUnguarded (const Vst::TChar* text, Vst::ParamValue& outValueNormalized) const\n")

    # No view for an editor that could not be made.
    _tonvik_replace_once(vst3 "            if (mayCreateEditor)\n                return new JuceVST3Editor (*this, *audioProcessor);\n"
        "            if (mayCreateEditor)\n            {\n                auto* view = new JuceVST3Editor (*this, *audioProcessor);\n\n                if (pluginInstance->getActiveEditor() != nullptr)\n                    return view;\n\n                view->release();\n            }\n")

    # A block that threw is silent.
    _tonvik_replace_once(vst3 "    tresult PLUGIN_API process (Vst::ProcessData& data) override\n"
        "    tresult PLUGIN_API process (Vst::ProcessData& data) override\n    {\n        tresult result = kResultOk;\n        if (! tonvik::plugin::runStoppingExceptions ([&] { result = processUnguarded (data); }))\n            tonvik::plugin::silenceVst3Outputs (data);\n        return result;\n    }\n\n    tresult processUnguarded (Vst::ProcessData& data)\n")

    # A state that could not be made is a failure, not an empty state.
    _tonvik_replace_once(vst3 "        pluginInstance->getStateInformation (destData);\n\n"
        "        pluginInstance->getStateInformation (destData);\n\n        if (destData.isEmpty())\n            return;\n\n")
    _tonvik_replace_once(vst3 "        MemoryBlock mem;\n        getStateInformation (mem);\n"
        "        MemoryBlock mem;\n        getStateInformation (mem);\n\n        if (mem.isEmpty())\n            return kResultFalse;\n")

    _tonvik_replace_once(vst3 "extern \"C\" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()\n"
        "static IPluginFactory* juceGetPluginFactory();\n\nextern \"C\" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()\n{\n    return tonvik::plugin::valueStoppingExceptions<IPluginFactory*> (nullptr, [] { return juceGetPluginFactory(); });\n}\n\nstatic IPluginFactory* juceGetPluginFactory()\n")
    set(${content_var} "${vst3}" PARENT_SCOPE)
endfunction()

function(tonvik_patch_plugin_wrappers)
    get_target_property(module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(original "${module_path}/juce_audio_plugin_client")
    set(copy_root "${CMAKE_BINARY_DIR}/juce-patched")
    set(copy "${copy_root}/juce_audio_plugin_client")
    set(patches "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/wrapper-patches")

    # Unchanged files keep their time stamps and the patched ones are rewritten only when
    # their text changes, so configuring again rebuilds nothing.
    file(COPY "${original}" DESTINATION "${copy_root}"
         PATTERN "juce_VST3_Wrapper.cpp" EXCLUDE
         PATTERN "juce_LV2_Client.cpp" EXCLUDE
         PATTERN "juce_LinuxMessageThread.h" EXCLUDE)

    file(READ "${original}/VST3/juce_VST3_Wrapper.cpp" vst3)
    _tonvik_splice(vst3 "    void setJucePrivateStateInformation (const void* data, int sizeInBytes)"
                        "    void getStateInformation (MemoryBlock& destData)"
                        "${patches}/Vst3PrivateState.inc")
    _tonvik_splice(vst3 "    void setStateInformation (const void* data, int sizeAsInt)"
                        "   #if JUCE_VST3_CAN_REPLACE_VST2"
                        "${patches}/Vst3SetState.inc")
    _tonvik_splice(vst3 "            Steinberg::int32 bytesRead = 1;"
                        "            if (len == 0)"
                        "${patches}/Vst3StreamRead.inc")
    _tonvik_replace_once(vst3 "if (bytesRead <= 0 || (status != kResultTrue"
                              "if (bytesRead <= 0 || bytesRead > (Steinberg::int32) bytesPerBlock || (status != kResultTrue")
    _tonvik_replace_once(vst3 "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n"
                              "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n#include \"plugin/CheckedStateRestore.h\"\n")
    _tonvik_splice(vst3 "    void loadStateData (const void* data, int size)"
                        "    bool readFromMemoryStream (IBStream* state)"
                        "${patches}/Vst3LoadStateData.inc")
    _tonvik_splice(vst3 "    tresult PLUGIN_API setState (IBStream* state) override"
                        "   #if JUCE_VST3_CAN_REPLACE_VST2"
                        "${patches}/Vst3ComponentSetState.inc")
    file(READ "${patches}/Vst3StateVerdict.inc" state_verdict)
    _tonvik_replace_once(vst3 "    AudioProcessor* get() const noexcept      { return audioProcessor.get(); }\n"
                              "${state_verdict}")
    _tonvik_splice(vst3 "    tresult PLUGIN_API setComponentState (IBStream* stream) override"
                        "        if (auto* pluginInstance = getPluginInstance())"
                        "${patches}/Vst3SetComponentState.inc")
    file(READ "${patches}/Vst3ControllerTeardown.inc" vst3_controller_teardown)
    _tonvik_replace_once(vst3 "        if (auto* pluginInstance = getPluginInstance())\n            pluginInstance->removeListener (this);\n\n        audioProcessor = nullptr;\n\n        return EditController::terminate();\n    }\n"
                              "${vst3_controller_teardown}")
    _tonvik_replace_once(vst3 "    friend struct Param;\n\n    //==============================================================================\n    VSTComSmartPtr<JuceAudioProcessor> audioProcessor;\n"
                              "    friend struct Param;\n\n    zelmora::rt::MessageThreadExclusion teardownExclusion;\n    VSTComSmartPtr<JuceAudioProcessor> audioProcessor;\n")
    _tonvik_replace_once(vst3 "#include \"plugin/CheckedStateRestore.h\"\n"
                              "#include \"plugin/CheckedStateRestore.h\"\n#include \"plugin/MessageThreadExclusion.h\"\n")
    file(READ "${patches}/Vst3EntryGuards.inc" vst3_entry_guards)
    _tonvik_replace_once(vst3 "#include \"plugin/CheckedStateRestore.h\"\n"
                              "#include \"plugin/CheckedStateRestore.h\"\n${vst3_entry_guards}")
    _tonvik_guard_vst3_entries(vst3)
    tonvik_write_if_changed("${copy}/VST3/juce_VST3_Wrapper.cpp" "${vst3}")

    file(READ "${original}/LV2/juce_LV2_Client.cpp" lv2)
    # LV2 parameters: typed values and TTL descriptions, every value told to the host.
    file(READ "${patches}/Lv2ParameterTypes.inc" lv2_parameter_types)
    _tonvik_replace_once(lv2 "class ParameterStorage : private AudioProcessorListener\n{"
        "${lv2_parameter_types}class ParameterStorage : private AudioProcessorListener\n{")
    file(READ "${patches}/Lv2ParameterAnnounce.inc" lv2_parameter_announce)
    _tonvik_replace_once(lv2 "    struct Options\n    {\n        bool parameterValue"
        "${lv2_parameter_announce}    struct Options\n    {\n        bool parameterValue")
    _tonvik_replace_once(lv2 "        processor.addListener (this);\n    }\n\n    ~ParameterStorage()"
        "        processor.addListener (this);\n        announceAllToHost();\n    }\n\n    ~ParameterStorage()")
    _tonvik_replace_once(lv2 "    void audioProcessorChanged (AudioProcessor*, const ChangeDetails&) override {}"
        "    void audioProcessorChanged (AudioProcessor*, const ChangeDetails& details) override\n    {\n        if (details.programChanged)\n            announceAllToHost();\n    }")
    _tonvik_replace_once(lv2 [=[                lv2_atom_forge_float (forge, [&]
                {
                    if (auto* rangedParam = dynamic_cast<const RangedAudioParameter*> (&param))
                        return rangedParam->convertFrom0to1 (rangedParam->getValue());

                    return param.getValue();
                }());
]=] "                writeParameterValue (forge, param);\n")
    _tonvik_replace_once(lv2 "            patchSetHelper.processPatchSet (event, Callback { *this });\n"
        [=[            patchSetHelper.processPatchSet (event, Callback { *this });

            if (event->body.type == mLV2_ATOM__Blank)
                patchSetHelper.processPatchSet (reinterpret_cast<const LV2_Atom_Object*> (&event->body), Callback { *this });

            answerPatchGet (event);
]=])
    # LV2 run: a block with no parameter change and no state change exchanges no flag.
    file(READ "${patches}/Lv2QuietRun.inc" lv2_quiet_run)
    _tonvik_replace_once(lv2 "class ParameterStorage : private AudioProcessorListener\n{"
        "${lv2_quiet_run}class ParameterStorage : private AudioProcessorListener\n{")
    _tonvik_replace_once(lv2 "    FlaggedFloatCache<3> stateCache {" "    PendingFlaggedFloatCache<3> stateCache {")
    _tonvik_replace_once(lv2 "        if (shouldSendStateChange.exchange (false))"
        "        if (shouldSendStateChange.load (std::memory_order_relaxed) && shouldSendStateChange.exchange (false))")
    file(READ "${patches}/Lv2PatchGet.inc" lv2_patch_get)
    _tonvik_replace_once(lv2 "    void deactivate() {}\n" "    void deactivate() {}\n\n${lv2_patch_get}")
    _tonvik_replace_once(lv2 "    X (LV2_PATCH__Set)\n"
        "    X (LV2_PATCH__Set)\n    X (LV2_PATCH__Get)\n    X (LV2_PATCH__subject)\n    X (LV2_PATCH__property)\n    X (LV2_ATOM__Blank)\n    X (LV2_ATOM__Object)\n    X (LV2_ATOM__URID)\n")
    _tonvik_splice(lv2 "        const auto parameterVisitor = [&] (const String& symbol,"
                       "        visitAllParameters (groupsAndSymbols, parameterVisitor);"
                       "${patches}/Lv2ParameterTtl.inc")
    # LV2 metadata: no preset without a name, a mailto: address or none, and the UI's
    # extension data and features each in their own list.
    _tonvik_replace_once(lv2 "        for (auto i = 0, end = proc.getNumPrograms(); i < end; ++i)\n        {\n"
        "        for (auto i = 0, end = proc.getNumPrograms(); i < end; ++i)\n        {\n            if (proc.getProgramName (i).isEmpty())\n                continue;\n\n")
    _tonvik_replace_once(lv2 [=[              "\t\tfoaf:mbox <" JucePlugin_ManufacturerEmail "> ;\n"
]=] [=[              << getMailboxTtl() <<
]=])
    _tonvik_replace_once(lv2 [=[              "\t\tui:noUserResize ,\n" // resize and noUserResize are always present in the extension data array
]=] "")
    _tonvik_replace_once(lv2 [=[              "\t\t" << resizeFeatureString << " ,\n"
              "\t\topts:interface ,\n"
]=] [=[              "\t\t" << resizeFeatureString << " ,\n"
]=])
    _tonvik_replace_once(lv2 "#include <fstream>\n" "#include <fstream>\n#include \"plugin/CheckedStateRestore.h\"\n")
    _tonvik_splice(lv2 "        block.fromBase64Encoding (text);"
                       "    std::unique_ptr<AudioProcessorEditor> createEditor()"
                       "${patches}/Lv2RestoreStatus.inc")
    file(READ "${patches}/Lv2WindowLimits.inc" lv2_window_limits)
    _tonvik_replace_once(lv2 "        setSize (bounds.getWidth(), bounds.getHeight());\n        repaint();\n    }\n"
        "        setSize (bounds.getWidth(), bounds.getHeight());\n        repaint();\n    }\n${lv2_window_limits}")
    _tonvik_replace_once(lv2 "        addToDesktop (0, parent);\n"
        "        addToDesktop (hasResizableEditor() ? ComponentPeer::windowIsResizable : 0, parent);\n        updateWindowLimits();\n")
    _tonvik_replace_once(lv2 "        if (auto* fn = resizeFeature->ui_resize)\n            fn (resizeFeature->handle, bounds.getWidth(), bounds.getHeight());\n"
        "        holdAskedSize (bounds);\n\n        if (auto* fn = resizeFeature->ui_resize)\n            fn (resizeFeature->handle, bounds.getWidth(), bounds.getHeight());\n")
    _tonvik_replace_once(lv2 "        messageThread->processPendingEvents();\n       #endif\n    }\n"
        "        messageThread->processPendingEvents();\n        releaseHeldSizeWhenShown();\n       #endif\n    }\n")
    _tonvik_replace_once(lv2 "#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>"
        "#include <juce_events/native/juce_linux_EventLoopInternal.h>\n#include \"../utility/juce_LinuxMessageThread.h\"")
    _tonvik_replace_once(lv2 "#include \"plugin/CheckedStateRestore.h\"\n"
        "#include \"plugin/CheckedStateRestore.h\"\n#include \"plugin/EntryGuard.h\"\n#include \"state/TaggedXmlBlock.h\"\n")
    file(READ "${patches}/Lv2GuardSupport.inc" lv2_guard_support)
    _tonvik_replace_once(lv2 "    void deactivate() {}\n" "    void deactivate() {}\n${lv2_guard_support}")
    _tonvik_replace_once(lv2 "        MemoryBlock block;\n        processor->getStateInformation (block);\n"
        "        MemoryBlock block;\n        processor->getStateInformation (block);\n\n        if (block.isEmpty())\n            return LV2_STATE_ERR_UNKNOWN;\n")
    _tonvik_replace_once(lv2 "LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)"
                             "static const LV2_Descriptor* juceLv2Descriptor (uint32_t index)")
    file(READ "${patches}/Lv2EntryGuards.inc" lv2_entry_guards)
    _tonvik_replace_once(lv2 "LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)\n" "${lv2_entry_guards}")
    file(READ "${patches}/Lv2TeardownExclusion.inc" lv2_teardown)
    _tonvik_replace_once(lv2 "    std::unique_ptr<AudioProcessor> processor = createProcessorInstance();\n"
        "${lv2_teardown}    std::unique_ptr<AudioProcessor> processor = createProcessorInstance();\n")
    _tonvik_replace_once(lv2 "#include <fstream>\n" "#include <fstream>\n#include \"plugin/MessageThreadExclusion.h\"\n")
    # LV2 instantiate and run: options in any numeric form, or none; blocks of any length.
    file(READ "${patches}/Lv2BlockLength.inc" lv2_block_length)
    _tonvik_replace_once(lv2 "static const LV2_Descriptor* juceLv2Descriptor (uint32_t index)\n{"
        "${lv2_block_length}static const LV2_Descriptor* juceLv2Descriptor (uint32_t index)\n{")
    _tonvik_splice(lv2 "            const auto boundedBlockLength = hasFeature (features, LV2_BUF_SIZE__boundedBlockLength);"
                       "        },\n        [] (LV2_Handle instance, uint32_t port, void* data)"
                       "${patches}/Lv2InstantiateOptions.inc")
    _tonvik_replace_once(lv2 "        // If this is hit, the host is trying to process more samples than it told us to prepare\n        jassert (static_cast<int> (numSteps) <= processor->getBlockSize());\n\n        midi.clear();\n        playHead.invalidate();\n        audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), true, false, true);\n"
        "        midi.clear();\n        playHead.invalidate();\n")
    _tonvik_splice(lv2 "        processor->setNonRealtime (ports.isFreeWheeling());"
                       "        ports.prepareToWrite();\n        auto* forge"
                       "${patches}/Lv2RunInPieces.inc")
    _tonvik_replace_once(lv2 [=[              "\tlv2:optionalFeature\n"
              "\t\tlv2:hardRTCapable ;\n"
]=] [=[              "\tlv2:optionalFeature\n"
              "\t\tlv2:hardRTCapable ,\n"
              "\t\topts:options ,\n"
              "\t\tbufs:boundedBlockLength ;\n"
]=])
    _tonvik_replace_once(lv2 [=[              "\tlv2:requiredFeature\n"
              "\t\turid:map ,\n"
              "\t\topts:options ,\n"
              "\t\tbufs:boundedBlockLength ;\n";
]=] [=[              "\tlv2:requiredFeature\n"
              "\t\turid:map ;\n";
]=])
    _tonvik_replace_once(lv2 [=[              "\topts:supportedOption\n"
              "\t\tbufs:maxBlockLength .\n";
]=] [=[              "\topts:supportedOption\n"
              "\t\tbufs:maxBlockLength ,\n"
              "\t\tbufs:nominalBlockLength .\n";
]=])
    # LV2 run: an exception from a parameter's listener while a host's value is applied goes to
    # run's guard (a silent block) instead of ending the host at a noexcept frame.
    _tonvik_replace_once(lv2 "    void setValueFromHost (LV2_URID urid, float value) noexcept\n"
                             "    void setValueFromHost (LV2_URID urid, float value)\n")
    _tonvik_replace_once(lv2 "                void setParameter (LV2_URID property, float value) const noexcept\n"
                             "                void setParameter (LV2_URID property, float value) const\n")
    tonvik_write_if_changed("${copy}/LV2/juce_LV2_Client.cpp" "${lv2}")

    file(READ "${original}/utility/juce_LinuxMessageThread.h" message_thread)
    _tonvik_replace_once(message_thread "#if JUCE_LINUX || JUCE_BSD\n\nnamespace juce"
        "#if JUCE_LINUX || JUCE_BSD\n\n#include <fcntl.h>\n#include <poll.h>\n#include <unistd.h>\n\nnamespace juce\n{\nstruct LinuxEventLoopInternal;\n}\n\nnamespace juce")
    _tonvik_splice(message_thread "    void stop()" "    WaitableEvent threadInitialised;"
                   "${patches}/LinuxMessageThreadWait.inc")
    tonvik_write_if_changed("${copy}/utility/juce_LinuxMessageThread.h" "${message_thread}")

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${original}/VST3/juce_VST3_Wrapper.cpp" "${original}/LV2/juce_LV2_Client.cpp"
        "${original}/utility/juce_LinuxMessageThread.h" "${patches}/LinuxMessageThreadWait.inc"
        "${patches}/Vst3PrivateState.inc" "${patches}/Vst3SetState.inc" "${patches}/Vst3StreamRead.inc"
        "${patches}/Vst3LoadStateData.inc" "${patches}/Lv2RestoreStatus.inc" "${patches}/Lv2WindowLimits.inc"
        "${patches}/Lv2ParameterTypes.inc" "${patches}/Lv2ParameterAnnounce.inc" "${patches}/Lv2PatchGet.inc"
        "${patches}/Lv2ParameterTtl.inc"
        "${patches}/Vst3ComponentSetState.inc" "${patches}/Vst3StateVerdict.inc" "${patches}/Vst3SetComponentState.inc"
        "${patches}/Vst3EntryGuards.inc" "${patches}/Lv2EntryGuards.inc" "${patches}/Lv2GuardSupport.inc"
        "${patches}/Vst3ControllerTeardown.inc"
        "${patches}/Lv2TeardownExclusion.inc"
        "${patches}/Lv2BlockLength.inc" "${patches}/Lv2InstantiateOptions.inc" "${patches}/Lv2RunInPieces.inc"
        "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")

    foreach(kind VST3 LV2 Standalone)
        set(target juce_audio_plugin_client_${kind})
        if(NOT TARGET ${target})
            continue()
        endif()
        get_target_property(sources ${target} INTERFACE_SOURCES)
        list(TRANSFORM sources REPLACE "^${original}/" "${copy}/")
        set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES ${sources})
    endforeach()
endfunction()
