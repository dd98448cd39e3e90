# The plug-in formats. On Linux JUCE drops AU from the list; Apple builds keep it.

include(${CMAKE_CURRENT_LIST_DIR}/TonvikWrapperPatches.cmake)
tonvik_patch_plugin_wrappers()

# JUCE's LV2 step loads the freshly built plug-in to write its TTL files. It
# constructs the processor, which creates user folders under $HOME, so this
# project provides the helper target itself: the same dump program, run with a
# throw-away HOME so that a build never writes into the builder's home folder.
if(NOT APPLE AND NOT TARGET juce_lv2_helper)
    get_target_property(_juce_module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    add_executable(juce_lv2_helper
        "${_juce_module_path}/juce_audio_plugin_client/LV2/juce_LV2TurtleDumpProgram.cpp"
        "${CMAKE_CURRENT_SOURCE_DIR}/tools/lv2helper/ThrowAwayHome.cpp")
    add_executable(juce::juce_lv2_helper ALIAS juce_lv2_helper)
    target_compile_features(juce_lv2_helper PRIVATE cxx_std_17)
    target_include_directories(juce_lv2_helper PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tools")
    set_target_properties(juce_lv2_helper PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
    find_package(Threads REQUIRED)
    target_link_libraries(juce_lv2_helper PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
endif()

juce_add_plugin(Tonvik
    COMPANY_NAME "Zelmora"
    COMPANY_WEBSITE "https://zelmora.example"
    COMPANY_EMAIL "support@zelmora.example"
    PLUGIN_NAME "Tonvik"
    PRODUCT_NAME "Tonvik"
    DESCRIPTION "Guitar cabinet simulator"
    VERSION ${PROJECT_VERSION}
    BUNDLE_ID "com.zelmora.tonvik"
    PLUGIN_MANUFACTURER_CODE Zlmr
    PLUGIN_CODE Tnvk
    AU_EXPORT_PREFIX tonvikAU
    AU_MAIN_TYPE kAudioUnitType_Effect
    VST3_CATEGORIES Fx
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE
    LV2URI "https://zelmora.example/plugins/tonvik"
    FORMATS AU VST3 LV2 Standalone)

# Debian's JUCE ignores LV2URI unless the macro itself is defined.
target_compile_definitions(Tonvik PUBLIC
    JucePlugin_LV2URI="https://zelmora.example/plugins/tonvik")

target_sources(Tonvik PRIVATE src/plugin/PluginEntry.cpp)
# The Standalone app is ours: it checks its settings file before the framework reads it.
if(TARGET Tonvik_Standalone)
    target_sources(Tonvik_Standalone PRIVATE src/plugin/StandaloneApp.cpp)
    target_compile_definitions(Tonvik_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
    target_include_directories(Tonvik_Standalone PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
    target_link_libraries(Tonvik_Standalone PRIVATE tonvik_core)
endif()
# The patched wrappers ask the processor through an interface header of the product.
foreach(_format VST3 LV2)
    target_include_directories(Tonvik_${_format} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
endforeach()
target_link_libraries(Tonvik PRIVATE tonvik_core tonvik_juce)

set(TONVIK_ARTEFACTS_DIR "${CMAKE_CURRENT_BINARY_DIR}/Tonvik_artefacts/$<CONFIG>")

# A plug-in binary exports its entry points and nothing else. With the framework's
# and the product's symbols visible, two plug-ins in one host process (this one's
# VST3 and LV2, or another product built on the same framework) bind to each
# other's functions and static data.
if(NOT APPLE AND NOT WIN32)
    foreach(_format VST3 LV2)
        string(TOLOWER ${_format} _map)
        set(_map_file "${CMAKE_CURRENT_SOURCE_DIR}/cmake/exports/${_map}.map")
        target_link_options(Tonvik_${_format} PRIVATE "LINKER:--version-script=${_map_file}")
        set_property(TARGET Tonvik_${_format} APPEND PROPERTY LINK_DEPENDS "${_map_file}")
    endforeach()
endif()
