// Renders the editor window to a PNG, optionally with dialogs and menus open.
//
//   tonvik_snapshot out.png [--scale 75|100|150|200] [--preset NAME] [--set id=value]...
//                           [--show WHAT]... [--wait MS] [--set-factory-failed]
//
// Runs the message loop for --wait ms (default 600) after opening the --show items,
// so that fades finish. Needs an X display (xvfb-run).
#include "ShowItems.h"
#include "StandInEditor.h"
#include "common/ParameterAssignment.h"
#include "support/X11Errors.h"
#include "ui/ModalStackOwner.h"
#include "ui/RescaleSurface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "tonvik_snapshot: " << message << std::endl;
    return 1;
}

const char* const usage =
    "usage: tonvik_snapshot out.png [--scale 75|100|150|200] [--preset NAME] [--set id=value]... [--show WHAT]... [--wait MS] [--set-factory-failed]";

// What the command line asks for, with the defaults that hold when an option is absent.
// Assignments and shows keep the order in which they were given, and main() applies them in that
// order.
struct Options
{
    juce::File output;
    int scale = 100;
    juce::String preset;
    juce::StringArray assignments, shows;
    int waitMs = 600;
    bool factoryFailed = false;
};

// Fills options and returns an empty string, or returns an error text. main() calls it before it
// creates the processor, so a bad command line ends the program early.
juce::String parse (const juce::StringArray& args, Options& options)
{
    // The output path has to come first; an option in its place means that it was left out.
    if (args.isEmpty() || args[0].startsWith ("--"))
        return usage;
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);

    for (int i = 1; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Every option but --set-factory-failed takes a value, so only that one may stand last.
        // Any other final argument, even an unknown one, gets this message.
        if (i + 1 >= args.size() && arg != "--set-factory-failed")
            return "missing value after " + arg;
        if (arg == "--set-factory-failed")
        {
            options.factoryFailed = true;
            continue;
        }
        // Takes the next argument whatever it looks like and steps past it, so a value that starts
        // with "--" is not read as an option.
        const auto value = args[++i];

        if (arg == "--scale")
        {
            options.scale = value.getIntValue();
            // The text is compared, not the number: "150x" reads as 150 but is refused.
            if (! juce::StringArray { "75", "100", "150", "200" }.contains (value))
                return "scale must be 75, 100, 150 or 200, not " + value;
        }
        else if (arg == "--preset")
            options.preset = value;
        else if (arg == "--set")
            options.assignments.add (value);
        else if (arg == "--show")
        {
            // Checking the name here lets main() use the pointer from findShowItem without a null
            // test. It also reports a mistyped name before any window opens.
            if (tonvik::snapshot::findShowItem (value) == nullptr)
                return "unknown show item \"" + value + "\"; known items:\n  "
                     + tonvik::snapshot::describeShowItems().joinIntoString ("\n  ");
            options.shows.add (value);
        }
        else if (arg == "--wait")
        {
            // Digits only, so "-5" and "1.5" are refused. The empty string needs its own test,
            // because containsOnly is true for it.
            if (! value.containsOnly ("0123456789") || value.isEmpty())
                return "wait must be a number of milliseconds, not " + value;
            options.waitMs = juce::jlimit (0, 60000, value.getIntValue());
        }
        else
            return "unknown argument " + arg + "\n" + usage;
    }
    return {};
}

// Loads a preset by name and then records it as the active slot's preset. The path is stored only
// after the load succeeded, so a failure leaves the slot's path as it was.
juce::String applyPreset (TonvikAudioProcessor& processor, const juce::String& name)
{
    const auto file = processor.presetManager->resolvePresetFile (name);
    if (! file.existsAsFile())
        return "no preset named \"" + name + "\"";
    if (! processor.presetManager->loadPresetFile (file))
        return "could not load preset \"" + name + "\"";

    // The stored path is relative to the preset root, without extension and with forward slashes,
    // as in "User/Clean Tone".
    const auto relative = file.withFileExtension ({}).getRelativePathFrom (processor.presetManager->getPresetRoot());
    const juce::ScopedLock lock (processor.presetPathLock);
    processor.presetPath[processor.isStateA ? 0 : 1] = relative.replaceCharacter ('\\', '/');
    return {};
}

/** The host's window around the plug-in's editor: it follows the editor's size, as
    hosts do, so the scaling wrapper sees its scale confirmed. */
class HostWindow : public juce::Component,
                   private juce::ComponentListener
{
public:
    // Takes its size from the editor, not the other way round. The listener is added last, so the
    // set-up above does not call it.
    explicit HostWindow (juce::Component& e) : editor (e)
    {
        addAndMakeVisible (editor);
        editor.setTopLeftPosition (0, 0);
        setSize (editor.getWidth(), editor.getHeight());
        editor.addComponentListener (this);
    }

    // The editor is not owned, only detached. It has to be alive here, which is why main()
    // destroys the host before the window.
    ~HostWindow() override
    {
        editor.removeComponentListener (this);
        removeChildComponent (&editor);
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        // The callback also comes for plain moves, which leave the size unchanged and are ignored.
        if (wasResized)
            setSize (editor.getWidth(), editor.getHeight());
    }

    juce::Component& editor;
};

/** The editor the plug-in shows; the stand-in while the plug-in has only the generic one. */
std::unique_ptr<juce::AudioProcessorEditor> createWindow (TonvikAudioProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    if (editor == nullptr || dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()) != nullptr)
    {
        editor.reset();
        editor = std::make_unique<tonvik::snapshot::StandInEditor> (processor);
    }
    return editor;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    // Has to exist before any component or the processor, and to outlive them.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    tonvik::test::ignoreX11ProtocolErrors(); // no window manager under Xvfb

    Options options;
    if (const auto error = parse (args, options); error.isNotEmpty())
        return fail (error);

    auto processor = std::make_unique<TonvikAudioProcessor>();
    if (options.preset.isNotEmpty())
        if (const auto error = applyPreset (*processor, options.preset); error.isNotEmpty())
            return fail (error);
    // Applied after the preset, so that --set changes single values of it.
    for (const auto& assignment : options.assignments)
        if (const auto error = tonvik::applyParameterAssignment (*processor, assignment); error.isNotEmpty())
            return fail (error);

    // Set after the processor's own preset check, which may clear it.
    if (options.factoryFailed)
        PresetManager::factoryInstallFailed = true;

    auto window = createWindow (*processor);
    // The plug-in's own wrapper shows the scale; the stand-in is scaled by the snapshot.
    auto* wrapper = dynamic_cast<zlmRescale::Editor*> (window.get());
    // Scaled before the host is built, so the host starts from the size the wrapper has by then.
    if (wrapper != nullptr)
        wrapper->getSurface().applyScale (options.scale, false);
    const auto snapshotScale = wrapper != nullptr ? 1.0f : (float) options.scale / 100.0f;
    auto host = std::make_unique<HostWindow> (*window);
    host->setTopLeftPosition (0, 0);
    // This creates the native window, without which nothing inside could take the keyboard focus.
    host->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    host->setVisible (true);
    // Let the window take the keyboard focus first, as it has when a user opens a dialog.
    window->grabKeyboardFocus();
    // Waits for a focused native window, at most 50 turns of 20 ms. After that second the run goes
    // on without focus, since the picture can still be taken.
    for (int waited = 0; waited < 1000 && (window->getPeer() == nullptr || ! window->getPeer()->isFocused()); waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);

    // The editor is 992 wide at 100 %, so 75 expects 744 and 200 expects 1984. Another width means
    // that the wrapper did not get the scale, and the picture would have the wrong size.
    if (wrapper != nullptr && wrapper->getWidth() != 992 * options.scale / 100)
    {
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        return fail (juce::String (options.scale) + " % does not fit on this " + juce::String (area.getWidth()) + " x "
                     + juce::String (area.getHeight()) + " screen; use a larger one, e.g. xvfb-run -s \"-screen 0 2560x1440x24\"");
    }

    // Dialogs need the component that keeps the modal stack. If the search finds none, the
    // wrapper's main editor is used, and without a wrapper the window itself.
    auto* editor = zelmora::ui::findModalStackOwner (*window);
    if (editor == nullptr && wrapper != nullptr)
        editor = &wrapper->getMainEditor();
    tonvik::snapshot::ShowContext context { *processor, *window, editor != nullptr ? *editor : *window };
    for (const auto& name : options.shows)
    {
        if (const auto error = (*tonvik::snapshot::findShowItem (name)) (context); error.isNotEmpty())
            return fail ("--show " + name + ": " + error);
        // Gives callouts and dialogs that open asynchronously a turn before the next item starts.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (options.waitMs);

    // Paints the window and its children only, so a menu or dialog shown in a desktop window of
    // its own would not be in the picture.
    const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, snapshotScale);
    // FileOutputStream appends to an existing file, so an old picture has to be deleted first.
    options.output.deleteFile();
    juce::FileOutputStream stream (options.output);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        return fail ("could not write " + options.output.getFullPathName());
    stream.flush();

    std::cout << "wrote " << image.getWidth() << " x " << image.getHeight() << " to "
              << options.output.getFullPathName() << std::endl;

    // The order matters: the host refers to the window, and the window to the processor. The early
    // returns above give the same order, since locals are destroyed in reverse.
    host.reset();
    window.reset();
    processor.reset();
    return 0;
}
