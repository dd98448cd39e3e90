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
#  - LV2: the TTL's scale points carry plain parameter values (0, 1, 2 for a choice
#    of three), matching lv2:minimum and lv2:maximum.
#  - LV2: deleting an instance keeps the message thread's callbacks out until its processor
#    and the wrapper's listeners to it are gone, whatever thread the host deletes it on.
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
    tonvik_write_if_changed("${copy}/VST3/juce_VST3_Wrapper.cpp" "${vst3}")

    file(READ "${original}/LV2/juce_LV2_Client.cpp" lv2)
    _tonvik_replace_once(lv2 "rdf:value \" << value << "
        "rdf:value \" << [&] { if (auto* ranged = dynamic_cast<const RangedAudioParameter*> (&param)) return ranged->convertFrom0to1 (value); return value; }() << ")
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
    file(READ "${patches}/Lv2TeardownExclusion.inc" lv2_teardown)
    _tonvik_replace_once(lv2 "    std::unique_ptr<AudioProcessor> processor = createProcessorInstance();\n"
        "${lv2_teardown}    std::unique_ptr<AudioProcessor> processor = createProcessorInstance();\n")
    _tonvik_replace_once(lv2 "#include <fstream>\n" "#include <fstream>\n#include \"plugin/MessageThreadExclusion.h\"\n")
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
        "${patches}/Vst3ComponentSetState.inc" "${patches}/Vst3StateVerdict.inc" "${patches}/Vst3SetComponentState.inc"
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
