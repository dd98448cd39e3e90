#include "XHostWindows.h"
#include "editor/EditorTestSupport.h"
#include "support/Sanitizers.h"

namespace
{
using tonvik::test::pumpMessagesFor;
using tonvik::test::pumpMessagesUntil;

/** The editor as a GTK host embeds it: inside a window of the host's own connection, with the
    host's error handler in force for the whole process. Closing, the host sends its focus
    messages and destroys its window before it deletes the editor. */
struct HostWindowErrors : tonvik::test::EditorFixture
{
    tonvik::test::XHostWindows host;
};
} // namespace

TEST_F (HostWindowErrors, ClosingAndReopeningInADestroyedParentRaisesNoXError)
{
    // What this checks is X traffic, which no sanitizer looks at, and a shown editor costs seconds
    // under one: on a busy machine the cycles outlast any sensible bound. The release build runs them.
    if (tonvik::test::underSanitizer)
        GTEST_SKIP() << "X traffic only; the release build runs it";
    ASSERT_TRUE (host.isAvailable());
    delete processor->createEditor(); // the framework's connection is open before the host's handler comes
    tonvik::test::XErrorRecorder recorder;
    int churnedWindows = 0;

    constexpr int cycles = 20;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        const auto parent = host.createParent (1000, 700);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        editor->addToDesktop (0, (void*) parent);
        editor->setVisible (true);
        const auto window = (std::uintptr_t) editor->getPeer()->getNativeHandle();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return host.isViewable (window); })) << "cycle " << cycle;

        host.focus (window);
        host.sendXEmbedFocus (window, true);
        pumpMessagesFor (20);

        // Each focus message has the editor look up where the focus went: often to a window
        // of the other client's that is about to go.
        {
            tonvik::test::XFocusChurn focusChurn;
            for (int i = 0; i < 10; ++i)
            {
                host.sendXEmbedFocus (window, false);
                pumpMessagesFor (1);
            }
            churnedWindows += focusChurn.windowsMade();
        }

        // Closed: the focus leaves, and the host's window goes while these are still queued.
        host.sendXEmbedFocus (window, false);
        host.sendTakeFocus (window);
        host.focus (parent);
        host.sendXEmbedFocus (window, false);
        host.destroy (parent);
        pumpMessagesFor (20);

        editor.reset();
        pumpMessagesFor (10);
    }
    tonvik::test::XErrorRecorder::syncFrameworkConnection();

    const auto errors = recorder.errors();
    EXPECT_TRUE (errors.empty()) << errors.size() << " X errors reached the process's handler:\n"
                                 << tonvik::test::XErrorRecorder::describe (errors);
    EXPECT_GT (churnedWindows, cycles);
}
