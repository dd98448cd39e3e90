# The GUI module is compiled from a copy of JUCE's juce_gui_basics in the build tree
# (Debian's JUCE stays as installed), with these changes on Linux:
#  - a window's frame timer runs only while it has work, a repaint waiting or a
#    VBlankAttachment listening, and no longer wakes the message thread at the display's
#    rate for an idle window;
#  - no X error on the framework's own connection reaches the process-wide Xlib error
#    handler, which in a plug-in is the host's (see gui-patches/LinuxConnectionErrors.inc);
#  - the connection goes only to the display that DISPLAY names, never to ":0" by default;
#  - a resizable window keeps its size limits in its size hints when it is moved or
#    resized (see gui-patches/LinuxSizeLimits.inc);
#  - whether a window is minimised is asked of the X server again only after its
#    WM_STATE changed, so a timer that checks whether it shows makes no round trip.
# Every change looks for its anchor text and stops the configure step if JUCE changed.

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/TonvikWrapperPatches.cmake)

# The framework's X connection: errors on it are dropped by the connection's per-error hook,
# installed once the display is open (after the shared-memory probe, which traps its own),
# and it is opened only to the display that DISPLAY names.
function(_tonvik_patch_x11_connection original copy patches)
    set(file "native/x11/juce_linux_XWindowSystem.cpp")
    file(READ "${original}/${file}" x_window_system)
    file(READ "${patches}/LinuxConnectionErrors.inc" connection_errors)
    _tonvik_replace_once(x_window_system "//=============================== X11 - Keys ==================================="
        "${connection_errors}//=============================== X11 - Keys ===================================")
    _tonvik_replace_once(x_window_system "    displayVisuals = std::make_unique<DisplayVisuals> (display);\n"
        "    X11ConnectionErrors::keepOnConnection (display);\n\n    displayVisuals = std::make_unique<DisplayVisuals> (display);\n")
    _tonvik_replace_once(x_window_system "    if (displayName.isEmpty())\n        displayName = \":0.0\";\n"
        "    // Only the display that the environment names: without one there are no windows.\n    if (displayName.isEmpty())\n        return false;\n")
    _tonvik_replace_once(x_window_system
        "void XWindowSystem::propertyNotifyEvent (LinuxComponentPeer* peer, const XPropertyEvent& event) const\n{\n"
        "void XWindowSystem::propertyNotifyEvent (LinuxComponentPeer* peer, const XPropertyEvent& event) const\n{\n    if (event.atom == atoms.state)\n        peer->forgetMinimisedState();\n\n")
    file(READ "${patches}/LinuxSizeLimits.inc" size_limits)
    _tonvik_replace_once(x_window_system "void XWindowSystem::setBounds (::Window windowH, Rectangle<int> newBounds, bool isFullScreen) const\n"
        "${size_limits}void XWindowSystem::setBounds (::Window windowH, Rectangle<int> newBounds, bool isFullScreen) const\n")
    _tonvik_replace_once(x_window_system "            hints->height = newBounds.getHeight();\n            X11Symbols::getInstance()->xSetWMNormalHints (display, windowH, hints.get());\n"
        "            hints->height = newBounds.getHeight();\n            addSizeLimits (*hints, *peer);\n            X11Symbols::getInstance()->xSetWMNormalHints (display, windowH, hints.get());\n")
    _tonvik_splice(x_window_system "        else if (auto* c = peer.getConstrainer())\n"
                                   "        X11Symbols::getInstance()->xSetWMNormalHints (display, windowH, hints.get());\n    }\n}\n\nbool XWindowSystem::contains"
                                   "${patches}/LinuxSizeLimitsUpdate.inc")
    tonvik_write_if_changed("${copy}/${file}" "${x_window_system}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${original}/${file}" "${patches}/LinuxConnectionErrors.inc"
        "${patches}/LinuxSizeLimits.inc" "${patches}/LinuxSizeLimitsUpdate.inc")
endfunction()

function(tonvik_patch_gui_basics)
    _tonvik_module_copy_paths(juce_gui_basics gui)
    set(original "${gui_original}")
    set(copy_root "${CMAKE_BINARY_DIR}/juce-patched")
    set(copy "${gui_copy}")
    set(patches "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gui-patches")

    file(COPY "${original}" DESTINATION "${copy_root}"
         PATTERN "juce_linux_Windowing.cpp" EXCLUDE
         PATTERN "juce_VBlankAttachement.cpp" EXCLUDE
         PATTERN "juce_linux_XWindowSystem.cpp" EXCLUDE)

    file(READ "${original}/native/juce_linux_Windowing.cpp" windowing)
    _tonvik_splice(windowing "    void onVBlank()"
                             "    //==============================================================================\n    std::unique_ptr<LinuxRepaintManager> repainter;"
                             "${patches}/LinuxVBlankIdle.inc")
    _tonvik_replace_once(windowing
        "        if (repainter != nullptr)\n            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));\n"
        "        if (repainter != nullptr)\n        {\n            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));\n            wakeVBlankTimer();\n        }\n")
    _tonvik_replace_once(windowing
        "            regionsNeedingRepaint.add (area * peer.currentScaleFactor);\n        }\n"
        "            regionsNeedingRepaint.add (area * peer.currentScaleFactor);\n        }\n\n        bool hasNothingToPaint() const      { return regionsNeedingRepaint.isEmpty(); }\n\n        int getMillisecondsUntilImageRelease() const\n        {\n            if (image.isNull())\n                return 0;\n\n            return jmax (1, (int) (lastTimeImageUsed + 3001 - Time::getApproximateMillisecondCounter()));\n        }\n")
    _tonvik_replace_once(windowing "bool LinuxComponentPeer::isActiveApplication = false;\n"
        "bool LinuxComponentPeer::isActiveApplication = false;\n\nstatic void juce_wakeLinuxVBlankTimer (ComponentPeer& peer)\n{\n    if (auto* linuxPeer = dynamic_cast<LinuxComponentPeer*> (&peer))\n        linuxPeer->wakeVBlankTimer();\n}\n")
    # Whether a window is minimised is read from the X server once, and again only after its
    # WM_STATE property changed (a property event), not on every question.
    _tonvik_replace_once(windowing
        "    bool isMinimised() const override\n    {\n        return XWindowSystem::getInstance()->isMinimised (windowH);\n    }\n"
        "    bool isMinimised() const override\n    {\n        if (! minimisedState.has_value())\n            minimisedState = XWindowSystem::getInstance()->isMinimised (windowH);\n\n        return *minimisedState;\n    }\n\n    void forgetMinimisedState() noexcept    { minimisedState.reset(); }\n")
    _tonvik_replace_once(windowing
        "        if (shouldBeMinimised)\n            XWindowSystem::getInstance()->setMinimised (windowH, shouldBeMinimised);\n"
        "        forgetMinimisedState();\n\n        if (shouldBeMinimised)\n            XWindowSystem::getInstance()->setMinimised (windowH, shouldBeMinimised);\n")
    _tonvik_replace_once(windowing
        "    std::unique_ptr<LinuxRepaintManager> repainter;\n"
        "    std::unique_ptr<LinuxRepaintManager> repainter;\n    mutable std::optional<bool> minimisedState;\n")
    tonvik_write_if_changed("${copy}/native/juce_linux_Windowing.cpp" "${windowing}")

    file(READ "${original}/windows/juce_VBlankAttachement.cpp" attachment)
    _tonvik_replace_once(attachment "namespace juce\n{\n\n"
        "namespace juce\n{\n\n#if JUCE_LINUX || JUCE_BSD\nstatic void juce_wakeLinuxVBlankTimer (ComponentPeer&);\n#endif\n\n")
    _tonvik_replace_once(attachment "            peer->addVBlankListener (this);\n"
        "            peer->addVBlankListener (this);\n\n           #if JUCE_LINUX || JUCE_BSD\n            juce_wakeLinuxVBlankTimer (*peer);\n           #endif\n")
    tonvik_write_if_changed("${copy}/windows/juce_VBlankAttachement.cpp" "${attachment}")

    _tonvik_patch_x11_connection("${original}" "${copy}" "${patches}")

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${original}/native/juce_linux_Windowing.cpp" "${original}/windows/juce_VBlankAttachement.cpp"
        "${patches}/LinuxVBlankIdle.inc" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")

    _tonvik_use_module_copy(${gui_target} "${original}" "${copy}")
endfunction()
