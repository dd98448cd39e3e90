#pragma once

#include "ui/LookAndFeels.h"
#include "ui/ModalTransitionHost.h"

#include <atomic>
#include <functional>
#include <memory>

namespace ZlmDialog
{
/** Base of every dialog content: paints the dialog card and owns the dialog look,
    which the wiring installs on the host. */
class ZlmModalContent : public juce::Component
{
public:
    ZlmModalContent();
    ~ZlmModalContent() override;

    /** Plain Return confirms unless a content says otherwise. */
    virtual bool acceptsReturnKey() const { return true; }

    void paint (juce::Graphics&) override;

    ZlmDialogLookAndFeel dialogLookAndFeel;
};

/** The host the dialog kit uses: centres its content and turns Return and Escape
    into results. */
class EmbeddedDialogHost : public zelmora::ui::ModalTransitionHost
{
public:
    EmbeddedDialogHost (std::unique_ptr<ZlmModalContent> content, std::function<void (int)> onKeyResult);

    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    ZlmModalContent* const modalContent;
    std::function<void (int)> onKeyResult;

    static constexpr int defaultWidth = 640;
    static constexpr int defaultHeight = 384;
};

/** Shows a host over the parent: adds it, reports it to the editor and starts the fade-in. */
void presentDialogHost (juce::Component& parent, EmbeddedDialogHost& host);

/** The end of a close: reports the host to the editor, removes and deletes it. */
void finishDialogClose (juce::Component::SafePointer<juce::Component> parent,
                        juce::Component::SafePointer<EmbeddedDialogHost> host);

struct Factory
{
    /** Shows a dialog content over the parent and returns at once. The result
        (1 confirm, 0 cancel) arrives once through onResult, at the start of the
        fade-out; a null parent or content shows nothing and gives no result. */
    template <typename T>
    static void showOwnedContent (juce::Component* parent,
                                  std::function<std::unique_ptr<T>()> makeContent,
                                  std::function<void (T*, juce::Component*, std::function<void (int)>)> wire,
                                  std::function<void (T*, int)> onResult)
    {
        static_assert (std::is_base_of_v<ZlmModalContent, T>);
        if (parent == nullptr || ! makeContent)
            return;

        auto content = makeContent();
        if (content == nullptr)
            return;

        T* const rawContent = content.get();
        juce::Component::SafePointer<juce::Component> weakParent (parent);
        juce::Component::SafePointer<juce::Component> weakContent (rawContent);
        auto closedOnce = std::make_shared<std::atomic<bool>> (false);

        auto* host = new EmbeddedDialogHost (std::move (content), {});
        juce::Component::SafePointer<EmbeddedDialogHost> weakHost (host);

        std::function<void (int)> close = [weakParent, weakContent, weakHost, rawContent, onResult, closedOnce] (int result) {
            if (closedOnce->exchange (true))
                return;
            if (weakHost == nullptr || weakParent == nullptr)
                return;

            weakHost->beginClose ([weakParent, weakHost] { finishDialogClose (weakParent, weakHost); });

            if (onResult && weakContent != nullptr)
                onResult (rawContent, result);
        };

        host->onKeyResult = close;
        presentDialogHost (*parent, *host);

        if (wire)
            wire (rawContent, host, close);
    }

    /** A message or a yes/no question; see ConfirmDialog.h. */
    static void showConfirm (juce::Component* parent, const juce::String& title, const juce::String& message,
                             const juce::String& confirmText, const juce::String& cancelText,
                             std::function<void (int)> onResult);
};
} // namespace ZlmDialog
