/*
 * Keeps the shortcut switch in three places: the caller's atomic value, a small file, and the
 * values of other open editors in this process. An editor reads the file and subscribes when
 * built; `setEnabled` later updates its own value, then the file, then the matching subscribers.
 * The registry holds plain pointers, so a subscription removes itself when destroyed.
 */
#include "ui/ShortcutPreference.h"

#include "plugin/TonvikAudioProcessor.h"
#include "state/RegularFile.h"
#include "ui/SettingsLocation.h"

namespace zlmUiShortcuts
{
namespace
{
using Registry = juce::ListenerList<Subscription, juce::Array<Subscription*, juce::DummyCriticalSection>>;

// Created on first use. Its array has a dummy lock, so access from several threads is not guarded.
Registry& registry()
{
    static Registry list;
    return list;
}

// Writes a temporary file and moves it over the target, so a failure before that step leaves the
// old preference in place. Errors are not reported.
void writeFile (const juce::File& file, bool on)
{
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return;

    juce::TemporaryFile temp (file);
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (! out.openedOk())
            return;
        out.write (on ? "1\n" : "0\n", 2);
        out.flush();
        if (out.getStatus().failed())
            return;
    }
    temp.overwriteTargetFileWithTemporary();
}
} // namespace

Subscription::~Subscription()
{
    // A null target means the subscription was never registered, as in the Standalone.
    if (target != nullptr)
    {
        removeSubscription (this);
        target = nullptr;
    }
}

juce::File getPreferenceFile (const juce::String& productName)
{
    return zelmora::ui::getZelmoraSettingsFile (
        zelmora::ui::makeZelmoraOptions ("Rescale-" + productName + "-Shortcuts", "pref"));
}

void setEnabled (TonvikAudioProcessor& processor, bool on)
{
    setEnabled (processor.uiShortcutsEnabled, processor.wrapperType, on);
}

void setEnabled (std::atomic<int>& value, juce::AudioProcessor::WrapperType kind, bool on,
                 const juce::String& productName)
{
    const int v = on ? 3 : 2;
    // Stored before the file is written, so the choice takes effect even if the write fails.
    value.store (v);
    writeFile (getPreferenceFile (productName), on);

    if (kind == juce::AudioProcessor::wrapperType_Standalone)
        return;

    // Callbacks may close editors (removing subscriptions): visit a copy, skipping the removed.
    const auto snapshot = registry().getListeners();
    for (auto* s : snapshot)
    {
        // The registry is asked before `s` is dereferenced, since an earlier callback may have
        // deleted it. The caller's own value is skipped, being set already.
        if (! registry().contains (s) || s->target == nullptr || s->target == &value
            || s->productName != productName || s->kind != (int) kind)
            continue;
        s->target->store (v);
        if (s->onChange)
            s->onChange();
    }
}

void readPreference (std::atomic<int>& value, const juce::String& productName)
{
    juce::MemoryBlock content;
    // The exact size is checked before the bytes are read, so an empty or one-byte file is never
    // indexed past its end.
    if (! tonvik::state::readRegularFileBytes (getPreferenceFile (productName), 2, content) || content.getSize() != 2)
        return;
    const auto* bytes = static_cast<const char*> (content.getData());
    if (bytes[1] == '\n' && (bytes[0] == '0' || bytes[0] == '1'))
        value.store (bytes[0] == '1' ? 3 : 2);
}

// The registry keeps the address of `subscription`, and changes are written through `target`. The
// subscription must therefore not move while registered, and `value` must outlive it.
void subscribe (Subscription& subscription, std::atomic<int>& value, juce::AudioProcessor::WrapperType kind,
                std::function<void()> onChange, const juce::String& productName)
{
    if (kind == juce::AudioProcessor::wrapperType_Standalone)
        return;
    subscription.productName = productName;
    subscription.kind = (int) kind;
    subscription.onChange = std::move (onChange);
    subscription.target = &value;
    registry().add (&subscription);
}

void subscribe (Subscription& subscription, TonvikAudioProcessor& processor, std::function<void()> onChange)
{
    subscribe (subscription, processor.uiShortcutsEnabled, processor.wrapperType, std::move (onChange));
}

// Removing an entry that is no longer listed does nothing, so the destructor may follow an
// explicit removal.
void removeSubscription (Subscription* subscription)
{
    registry().remove (subscription);
}
} // namespace zlmUiShortcuts
