#pragma once

#include "state/TaggedXmlBlock.h"

#include <juce_core/juce_core.h>

namespace tonvik::plugin
{
/** The settings hold the plug-in's state in base 64 (as large as a host state may be, with the
    longest user IR libraries) and a few kilobytes besides. */
inline constexpr size_t maxStandaloneSettingsBytes = state::maxStateBlockBytes / 3 * 4 + 1024 * 1024;

/** True when the framework's settings reader may be handed `file`: it does not exist (a first
    start), or it is a regular file of at most maxStandaloneSettingsBytes holding guarded XML,
    every value that the framework would read as XML again guarded as well, the work of
    expanding entity references bounded over all of them. Every file the framework writes
    passes. Never waits on a FIFO or device. */
bool canReadStandaloneSettings (const juce::File& file);

/** Moves a settings file the app refused to a free name beside it ("Tonvik.settings.bad",
    "Tonvik.settings(2).bad", ...), so that the settings written later never replace it.
    The new location, or a null File when it could not be moved. */
juce::File setAsideRefusedSettings (const juce::File& file);

/** Copies a settings file whose plug-in state the app refused to the free name beside it that
    setAsideRefusedSettings would take, before the session's settings replace it. The copy, or a
    null File when it could not be made. */
juce::File keepCopyOfSettings (const juce::File& file);

/** What the app tells the user after refusing the plug-in state held in `file`: where a copy
    was kept (`copy`), or that none could be made, and whether this session's settings replace
    it (`canSave`). */
juce::String refusedPluginStateNotice (const juce::File& file, const juce::File& copy, bool canSave);

/** What the app tells the user after refusing `file`: where it was kept (`aside`), or, when it
    could not be moved (a null `aside`), that it was left alone and nothing is saved this time. */
juce::String refusedSettingsNotice (const juce::File& file, const juce::File& aside);
} // namespace tonvik::plugin
