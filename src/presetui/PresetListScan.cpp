/*
 * Walks the preset folder on a low-priority thread and hands the rows over once, on the message
 * thread. The worker stores them under the lock, sets `ended`, then posts the async update. Either
 * that update or an earlier deliverIfEnded takes them, and `delivered` stops a second call.
 */
#include "presetui/PresetListScan.h"

namespace tonvik::presetui
{
PresetListScan::PresetListScan (const PresetManager& managerIn, std::function<void (std::vector<PresetRow>)> callback,
                                const PresetScanLimits& limitsIn)
    : juce::Thread ("Tonvik preset scan"),
      manager (managerIn),
      limits (limitsIn),
      onFinished (std::move (callback))
{
    // Started last, when the members run() uses have been built.
    startThread (juce::Thread::Priority::low);
}

PresetListScan::~PresetListScan()
{
    cancelPendingUpdate();
    signalThreadShouldExit();
    // The walk looks at this flag between entries and takes no lock the message thread holds.
    waitForThreadToExit (-1);
    // The thread may have posted an update after the first cancel; now that it has ended, none can
    // follow.
    cancelPendingUpdate();
}

void PresetListScan::run()
{
    auto rows = buildPresetRows (manager, limits, [this] { return threadShouldExit(); });
    {
        const std::lock_guard<std::mutex> lock (resultLock);
        result = std::move (rows);
    }
    ended.store (true);
    if (! threadShouldExit())
        triggerAsyncUpdate();
}

void PresetListScan::deliverIfEnded()
{
    if (! ended.load() || delivered)
        return;
    cancelPendingUpdate();
    handleAsyncUpdate();
}

void PresetListScan::handleAsyncUpdate()
{
    if (delivered)
        return;
    delivered = true;

    std::vector<PresetRow> rows;
    {
        const std::lock_guard<std::mutex> lock (resultLock);
        rows.swap (result);
    }
    // Called outside the lock, with the rows already moved out.
    if (onFinished)
        onFinished (std::move (rows));
}
} // namespace tonvik::presetui
