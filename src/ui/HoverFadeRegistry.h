#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** Process-wide list of widgets whose hover or press highlight fades instead of switching.
    Only the owner's timer moves the levels (`tick`); painters read them with `findLevel`.
    Message thread only. */
class HoverFadeRegistry
{
public:
    struct Entry
    {
        juce::WeakReference<juce::Component> component;
        bool includeChildren = false;
        bool hoverLock = false;
        bool pressed = false;
        float level = 0.0f;
    };

    /** Adds an entry unless the component already has one (which is then left as it is). */
    static void registerComponent (juce::Component* component, bool includeChildren);
    /** Keeps the highlight on while set; registers the component (children counting) first. */
    static void setHoverLock (juce::Component* component, bool locked);
    static void setPressed (juce::Component* component, bool pressed);
    /** The level clamped to 0..1, or nothing when the component is not registered. */
    static std::optional<float> findLevel (const juce::Component* component);
    /** Moves the levels of the owner's widgets towards their targets; seconds since the last tick.
        Asks whether the owner is on screen once, unless the caller knows; true while a level has
        not reached its target. */
    static bool tick (juce::Component* owner, double seconds, std::optional<bool> ownerOnScreen = std::nullopt);
    /** Removes the entries of components that are gone or are the owner or inside it; the rest keep their order. */
    static void removeEntriesInside (juce::Component* owner);

    /** Mouse state seen by `tick`; tests replace it. */
    struct MouseProbe
    {
        std::function<bool (juce::Component&, bool includeChildren)> isOver;
        std::function<bool (juce::Component&)> isButtonDownOn;
        /** Whether the owner is on screen: on Linux a round trip to the X server after the window
            manager changed the window's state. */
        std::function<bool (juce::Component&)> isOnScreen;
    };
    static MouseProbe& mouseProbe();
    /** The probe's answer, or the component's own when a test's probe has none. */
    static bool isOnScreen (juce::Component& owner);
    static int getNumEntries() { return (int) entries().size(); }

private:
    static std::vector<Entry>& entries();
    static Entry* find (const juce::Component* component);
};
