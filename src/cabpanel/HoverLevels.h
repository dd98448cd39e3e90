#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The cab panel's use of the shared hover-fade registry. */
namespace vik::hover
{
void registerWidget (juce::Component& component, bool includeChildren);

/** The registry level of the component, clamped to 0..1, or nothing when it has no entry. */
std::optional<float> findLevel (const juce::Component& component);

/** The registry level, or 1 / 0 from the widget's own highlighted state when it has no entry. */
float levelOr (const juce::Component& component, bool highlighted);

void setPressed (juce::Component& component, bool pressed);

/** Moves the levels of the owner's widgets; seconds since the owner's previous tick, and whether
    the owner is on screen. True while a level is still moving. */
bool tick (juce::Component& owner, float seconds, bool ownerOnScreen);

/** Whether the owner is on screen, through the registry's probe. */
bool isOnScreen (juce::Component& owner);

/** Drops every entry whose component is gone or is the owner or inside it. */
void forgetInside (juce::Component& owner);
} // namespace vik::hover
