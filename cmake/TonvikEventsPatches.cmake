# The events module is compiled from a copy of JUCE's juce_events in the build tree
# (Debian's JUCE stays as installed), with one change: the timer thread sleeps until a
# timer is started while none runs, instead of waking ten times a second for nothing, so
# that an instance whose timers all stopped costs nothing beside its audio thread.
# The change looks for its anchor text and stops the configure step if JUCE changed.

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/TonvikWrapperPatches.cmake)

function(tonvik_patch_events)
    get_target_property(module_target juce::juce_events ALIASED_TARGET)
    if(NOT module_target)
        set(module_target juce::juce_events)
    endif()
    get_target_property(module_path ${module_target} INTERFACE_JUCE_MODULE_PATH)
    set(original "${module_path}/juce_events")
    set(copy_root "${CMAKE_BINARY_DIR}/juce-patched")
    set(copy "${copy_root}/juce_events")

    file(COPY "${original}" DESTINATION "${copy_root}" PATTERN "juce_Timer.cpp" EXCLUDE)

    file(READ "${original}/timers/juce_Timer.cpp" timer)
    # Adding a timer notifies the thread, so an endless wait ends as soon as one is started;
    # the time slept then counts for no timer, so the new one runs a whole period later.
    _tonvik_replace_once(timer
        "            wait (jlimit (1, 100, timeUntilFirstTimer));\n"
        "            if (hasNoTimers())\n            {\n                wait (-1);\n                lastTime = Time::getMillisecondCounter();\n                continue;\n            }\n\n            wait (jlimit (1, 100, timeUntilFirstTimer));\n")
    _tonvik_replace_once(timer
        "    void callTimers()\n"
        "    bool hasNoTimers() const\n    {\n        const LockType::ScopedLockType sl (lock);\n        return timers.empty();\n    }\n\n    void callTimers()\n")
    tonvik_write_if_changed("${copy}/timers/juce_Timer.cpp" "${timer}")

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${original}/timers/juce_Timer.cpp" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")

    get_target_property(sources ${module_target} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${original}/" "${copy}/")
    set_property(TARGET ${module_target} PROPERTY INTERFACE_SOURCES ${sources})
endfunction()
