#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace CabCore
{
/** One cab's published user IRs. Readers take an atomic snapshot of `irs` and keep
    it while they use the IRs; a published vector is never changed afterwards, so
    readers need no lock. Never read on the audio thread. */
struct UserIRBank
{
    /** One prepared user IR: its samples (one channel), the file's rate, the name
        shown in the menus and the path as listed in the library. Moved, never copied. */
    struct IR
    {
        IR() = default;
        IR (IR&&) = default;
        IR& operator= (IR&&) = default;
        IR (const IR&) = delete;
        IR& operator= (const IR&) = delete;

        juce::AudioBuffer<float> buffer;
        double sampleRate = 44100.0;
        juce::String name;
        juce::String path;
    };

    using IRList = std::vector<IR>;

    std::shared_ptr<const IRList> irs = std::make_shared<const IRList>();
    std::atomic<int> version { 0 };

    /** Replaces the bank; the version moves on after the new list is visible. */
    void publish (IRList&& newIrs)
    {
        std::atomic_store (&irs, std::shared_ptr<const IRList> (std::make_shared<const IRList> (std::move (newIrs))));
        version.fetch_add (1);
    }

    std::shared_ptr<const IRList> snapshot() const { return std::atomic_load (&irs); }

    juce::StringArray getNames() const
    {
        juce::StringArray names;
        for (const auto& ir : *snapshot())
            names.add (ir.name);
        return names;
    }

    juce::StringArray getPaths() const
    {
        juce::StringArray paths;
        for (const auto& ir : *snapshot())
            paths.add (ir.path);
        return paths;
    }
};
} // namespace CabCore
