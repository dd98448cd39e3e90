# The JUCE modules, compiled once into one static library that the plug-in,
# every test binary, the tools and the benchmarks share.
add_library(tonvik_juce STATIC)

include(${CMAKE_CURRENT_LIST_DIR}/TonvikGuiPatches.cmake)
tonvik_patch_gui_basics()
include(${CMAKE_CURRENT_LIST_DIR}/TonvikEventsPatches.cmake)
tonvik_patch_events()

target_link_libraries(tonvik_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_basics
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_gui_basics
        juce::juce_graphics
        juce::juce_data_structures
        juce::juce_events
        juce::juce_core
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

# Only WAV and AIFF are read; no browser, no network, no splash screen.
set(TONVIK_JUCE_CONFIG_DEFINITIONS
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_compile_definitions(tonvik_juce PUBLIC ${TONVIK_JUCE_CONFIG_DEFINITIONS})

# JUCE's FFT (and so every convolution engine) runs on FFTW, linked in from its
# static archive: the plug-in needs no FFTW on the user's machine and can never
# fall back to the scalar FFT. Its symbols stay hidden inside each binary, so a
# host that loads its own FFTW sees no clash.
target_compile_definitions(tonvik_juce PUBLIC JUCE_DSP_USE_STATIC_FFTW=1)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3F REQUIRED fftw3f)
find_library(TONVIK_FFTW3F_ARCHIVE NAMES libfftw3f.a HINTS ${FFTW3F_LIBRARY_DIRS} REQUIRED)
target_link_libraries(tonvik_juce PUBLIC ${TONVIK_FFTW3F_ARCHIVE} m)
if(NOT APPLE)
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,--exclude-libs,libfftw3f.a")
    string(APPEND CMAKE_MODULE_LINKER_FLAGS " -Wl,--exclude-libs,libfftw3f.a")
endif()

# Consumers see the module headers and configuration, but not the module sources.
target_include_directories(tonvik_juce INTERFACE
    $<TARGET_PROPERTY:tonvik_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(tonvik_juce INTERFACE
    $<TARGET_PROPERTY:tonvik_juce,COMPILE_DEFINITIONS>)
target_compile_features(tonvik_juce PUBLIC cxx_std_17)
set_target_properties(tonvik_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)


# The Standalone app offers JACK (and PipeWire's JACK) beside ALSA. The framework opens
# libjack at run time, so nothing links it; the plug-in formats never open an audio device.
set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
    TARGET_DIRECTORY tonvik_juce PROPERTIES COMPILE_DEFINITIONS "JUCE_JACK=1;JUCE_JACK_CLIENT_NAME=\"Tonvik\"")

# JUCE calls FFTW through function pointers of its own declared types, which
# clang's UndefinedBehaviorSanitizer reports at every transform; the rest of
# JUCE stays checked.
if(TONVIK_SANITIZE MATCHES "undefined" AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_dsp/juce_dsp.cpp"
        TARGET_DIRECTORY tonvik_juce PROPERTIES COMPILE_OPTIONS "-fno-sanitize=function")
endif()
