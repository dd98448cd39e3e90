#pragma once

#include "presetui/PresetList.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <mutex>

namespace tonvik::presetui
{
/** Builds the preset rows of a preset manager's root on a thread of its own, within `limits`, and
    hands them to `onFinished` on the message thread. Destroying it stops the walk at its next
    entry and waits for the thread; `onFinished` is never called afterwards. The manager must
    outlive it. */
class PresetListScan : private juce::Thread,
                       private juce::AsyncUpdater
{
public:
    PresetListScan (const PresetManager& manager, std::function<void (std::vector<PresetRow>)> onFinished,
                    const PresetScanLimits& limits = {});
    ~PresetListScan() override;

    /** True once the walk has ended (its rows may still wait for the message thread). */
    bool hasEnded() const noexcept { return ended.load(); }

    /** Hands over the rows now when the walk has ended and they were not delivered yet. */
    void deliverIfEnded();

private:
    void run() override;
    void handleAsyncUpdate() override;

    const PresetManager& manager;
    const PresetScanLimits limits;
    std::function<void (std::vector<PresetRow>)> onFinished;
    std::mutex resultLock;
    std::vector<PresetRow> result;
    std::atomic<bool> ended { false };
    bool delivered = false;

    JUCE_DECLARE_NON_COPYABLE (PresetListScan)
};
} // namespace tonvik::presetui
