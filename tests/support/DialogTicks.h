#pragma once

#include "ui/ModalTransitionHost.h"

#include <vector>

namespace tonvik::test
{
/** Gives each dialog host over `parent` whose fade runs one tick; a tick that ends a fade-out deletes its host. */
inline void tickDialogHosts (juce::Component& parent)
{
    std::vector<juce::Component::SafePointer<zelmora::ui::ModalTransitionHost>> hosts;
    for (auto* child : parent.getChildren())
        if (auto* host = dynamic_cast<zelmora::ui::ModalTransitionHost*> (child))
            hosts.emplace_back (host);
    for (auto& host : hosts)
        if (host != nullptr && host->isTimerRunning())
            host->timerCallback();
}
} // namespace tonvik::test
