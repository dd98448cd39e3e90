/*
 * Forwards hover and press state to the shared HoverFadeRegistry, so painting code reads a fading
 * level here while the owner of the widgets moves it through tick.
 */
#include "cabpanel/HoverLevels.h"

#include "ui/HoverFadeRegistry.h"

namespace vik::hover
{
void registerWidget (juce::Component& component, bool includeChildren)
{
    HoverFadeRegistry::registerComponent (&component, includeChildren);
}

std::optional<float> findLevel (const juce::Component& component)
{
    return HoverFadeRegistry::findLevel (&component);
}

float levelOr (const juce::Component& component, bool highlighted)
{
    // A registered level of 0 is kept; only a missing entry falls back to the highlighted state,
    // which then jumps between 0 and 1.
    return findLevel (component).value_or (highlighted ? 1.0f : 0.0f);
}

void setPressed (juce::Component& component, bool pressed)
{
    HoverFadeRegistry::setPressed (&component, pressed);
}

bool tick (juce::Component& owner, float seconds, bool ownerOnScreen)
{
    return HoverFadeRegistry::tick (&owner, (double) seconds, ownerOnScreen);
}

bool isOnScreen (juce::Component& owner)
{
    return HoverFadeRegistry::isOnScreen (owner);
}

void forgetInside (juce::Component& owner)
{
    HoverFadeRegistry::removeEntriesInside (&owner);
}
} // namespace vik::hover
