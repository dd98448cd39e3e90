/*
 * Fades widget highlights by keeping a level per registered component and moving it a little on
 * each tick. Registration, locks and presses just change an entry's inputs; `tick` turns them into
 * a target of 0 or 1, steps the level towards it and asks for a repaint, and painters pick the
 * level up through `findLevel`. Entries hold weak references, so a deleted widget leaves a dead
 * entry behind until a tick or `removeEntriesInside` drops it.
 */
#include "ui/HoverFadeRegistry.h"

#include <algorithm>

std::vector<HoverFadeRegistry::Entry>& HoverFadeRegistry::entries()
{
    static std::vector<Entry> list;
    return list;
}

HoverFadeRegistry::MouseProbe& HoverFadeRegistry::mouseProbe()
{
    static MouseProbe probe {
        [] (juce::Component& c, bool includeChildren) { return c.isMouseOver (includeChildren); },
        [] (juce::Component& c) {
            return c.isMouseButtonDown()
                && juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
        },
        [] (juce::Component& c) { return c.isShowing(); }
    };
    return probe;
}

bool HoverFadeRegistry::isOnScreen (juce::Component& owner)
{
    auto& probe = mouseProbe();
    return probe.isOnScreen != nullptr ? probe.isOnScreen (owner) : owner.isShowing();
}

// The pointer leads into the vector, so it holds only until an entry is added or removed.
HoverFadeRegistry::Entry* HoverFadeRegistry::find (const juce::Component* component)
{
    // Null has to stop here: the reference of a dead entry also yields null and would match it.
    if (component == nullptr)
        return nullptr;
    for (auto& e : entries())
        if (e.component.get() == component)
            return &e;
    return nullptr;
}

void HoverFadeRegistry::registerComponent (juce::Component* component, bool includeChildren)
{
    if (component == nullptr || find (component) != nullptr)
        return;
    Entry e;
    e.component = component;
    e.includeChildren = includeChildren;
    entries().push_back (e);
}

void HoverFadeRegistry::setHoverLock (juce::Component* component, bool locked)
{
    if (component == nullptr)
        return;
    registerComponent (component, true);
    find (component)->hoverLock = locked;
    component->repaint();
}

void HoverFadeRegistry::setPressed (juce::Component* component, bool pressed)
{
    if (auto* e = find (component))
        e->pressed = pressed;
}

std::optional<float> HoverFadeRegistry::findLevel (const juce::Component* component)
{
    if (auto* e = find (component))
        return juce::jlimit (0.0f, 1.0f, e->level);
    return std::nullopt;
}

namespace
{
// Checks the visible flags from `c` up to and including the owner; what lies above the owner is
// left to the on-screen test.
bool hoverFadeVisibleUpTo (const juce::Component& c, const juce::Component& owner)
{
    for (auto* p = &c; p != nullptr && p != &owner; p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    return owner.isVisible();
}
} // namespace

bool HoverFadeRegistry::tick (juce::Component* owner, double seconds, std::optional<bool> ownerOnScreen)
{
    if (owner == nullptr)
        return false;

    // A full fade takes 0.25 s, so a 16 ms tick moves a level by 0.064. The time is clamped to
    // 0..0.1 s: after a stall a level jumps by 0.4 at most.
    const auto step = (float) (4.0 * std::min (0.1, std::max (0.0, seconds)));
    auto& list = entries();
    auto& probe = mouseProbe();
    bool moving = false;

    // Runs backwards so that erasing a dead entry does not shift the ones still to come.
    for (auto i = (int) list.size() - 1; i >= 0; --i)
    {
        auto* c = list[(size_t) i].component.get();
        if (c == nullptr)
        {
            list.erase (list.begin() + i);
            continue;
        }
        if (c != owner && ! owner->isParentOf (c))
            continue;

        // A callback below may repaint but never touches the registry, so the reference stays valid.
        auto& e = list[(size_t) i];
        if (! ownerOnScreen.has_value())
            ownerOnScreen = isOnScreen (*owner);
        const bool live = *ownerOnScreen && c->isEnabled() && hoverFadeVisibleUpTo (*c, *owner);

        // Drops a press whose release was never reported, or whose widget was hidden or disabled
        // meanwhile.
        if (e.pressed && ! (live && probe.isButtonDownOn (*c)))
            e.pressed = false;

        const bool hot = live && (e.hoverLock || e.pressed || probe.isOver (*c, e.includeChildren));
        const float target = hot ? 1.0f : 0.0f;
        const float before = e.level;
        // Clamping lands exactly on the target, which the `!=` below relies on to report the end.
        e.level = target > e.level ? std::min (target, e.level + step)
                                   : std::max (target, e.level - step);

        if (std::abs (e.level - before) > 0.001f)
            c->repaint();
        moving = moving || e.level != target;
    }
    return moving;
}

void HoverFadeRegistry::removeEntriesInside (juce::Component* owner)
{
    auto& list = entries();
    list.erase (std::remove_if (list.begin(), list.end(),
                                [owner] (const Entry& e)
                                {
                                    auto* c = e.component.get();
                                    return c == nullptr || (owner != nullptr && (c == owner || owner->isParentOf (c)));
                                }),
                list.end());
}
