# The framework's headers are most of what every product and test source file
# parses. With clang they are compiled once per build folder instead: one header
# for the product library and one shared by every test binary. GCC's precompiled
# headers are some 300 MB each and load barely faster than the headers parse.
option(TONVIK_PRECOMPILED_HEADERS "Precompile the framework's headers (clang)" ON)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(TONVIK_PRECOMPILED_HEADERS OFF)
endif()

set(TONVIK_PCH_FRAMEWORK_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_formats/juce_audio_formats.h>
    <juce_dsp/juce_dsp.h>)

function(tonvik_precompile_headers target) # extra headers...
    if(TONVIK_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} PRIVATE ${TONVIK_PCH_FRAMEWORK_HEADERS} ${ARGN})
        # Without a timestamp the compiled header is the same in every fresh
        # build folder, so the compiler cache recognises it.
        target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
endfunction()

function(tonvik_reuse_precompiled_headers target from)
    if(TONVIK_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} REUSE_FROM ${from})
        target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
endfunction()
