# Compiles a target's source files in batches: each batch is one generated file
# that includes a few of them. The batch files name their sources relative to an
# include folder of the target (for example "engine/Processor.cpp"), so the same
# commit gives the same batch files in every clone and the compiler cache
# recognises them wherever the clone lives. Files marked SKIP_UNITY_BUILD_INCLUSION
# compile on their own. Call it after the target has all its sources.
include(${CMAKE_CURRENT_LIST_DIR}/TonvikWriteIfChanged.cmake)

function(tonvik_compile_in_batches target batch_size include_root)
    get_target_property(sources ${target} SOURCES)
    set(batched)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        get_source_file_property(alone "${source}" SKIP_UNITY_BUILD_INCLUSION)
        if(alone)
            continue()
        endif()
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        file(RELATIVE_PATH relative "${include_root}" "${path}")
        if(relative MATCHES "^\\.\\./")
            message(FATAL_ERROR "${target}: ${path} is not under ${include_root}")
        endif()
        list(APPEND batched "${relative}")
        set_source_files_properties("${source}" PROPERTIES HEADER_FILE_ONLY ON)
    endforeach()

    set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches")
    set(index 0)
    set(count 0)
    set(content "")
    set(batch_files)
    list(LENGTH batched total)
    foreach(relative IN LISTS batched)
        string(APPEND content "#include \"${relative}\"\n")
        math(EXPR count "${count} + 1")
        math(EXPR total "${total} - 1")
        if(count EQUAL batch_size OR total EQUAL 0)
            set(batch "${folder}/batch_${index}.cpp")
            tonvik_write_if_changed("${batch}" "${content}")
            list(APPEND batch_files "${batch}")
            math(EXPR index "${index} + 1")
            set(count 0)
            set(content "")
        endif()
    endforeach()

    # Batch files left from a configure with more sources would be stale, not harmful,
    # but a leftover is confusing when reading the build folder.
    file(GLOB old "${folder}/batch_*.cpp")
    foreach(file IN LISTS old)
        if(NOT file IN_LIST batch_files)
            file(REMOVE "${file}")
        endif()
    endforeach()

    target_sources(${target} PRIVATE ${batch_files})
    target_include_directories(${target} PRIVATE "${include_root}")
endfunction()
