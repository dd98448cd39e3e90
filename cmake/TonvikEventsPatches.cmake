# The events module is compiled from a copy of JUCE's juce_events in the build tree
# (Debian's JUCE stays as installed), with one change: the timer thread sleeps until a
# timer is started while none runs, instead of waking ten times a second for nothing, so
# that an instance whose timers all stopped costs nothing beside its audio thread.
# The change looks for its anchor text and stops the configure step if JUCE changed.

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/TonvikWrapperPatches.cmake)

function(tonvik_patch_events)
    _tonvik_module_copy_paths(juce_events events)
    set(original "${events_original}")
    set(copy "${events_copy}")

    file(COPY "${original}" DESTINATION "${CMAKE_BINARY_DIR}/juce-patched" PATTERN "juce_Timer.cpp" EXCLUDE)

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

    _tonvik_use_module_copy(${events_target} "${original}" "${copy}")
endfunction()
