#include "editor/TonvikAudioProcessorEditor.h"
#include "plugin/EditorFactory.h"
#include "plugin/TonvikAudioProcessor.h"
#include "resources/EmbeddedResources.h"
#include "ui/EmbeddedFonts.h"
#include "ui/RescaleSurface.h"

// The processor's editor: the main editor inside the scaling wrapper.
juce::AudioProcessorEditor* tonvik::createEditorFor (TonvikAudioProcessor& processor)
{
    auto main = std::make_unique<TonvikAudioProcessorEditor> (processor);
    auto* mainEditor = main.get();

    // A face of its own for the scale menu; the shared one when the data is unusable.
    auto face = zelmora::ui::createTypefaceFromResource (tonvik::resources::embeddedResourceSource(),
                                                        "MontserratMedium_ttf");
    const auto font = face != nullptr ? juce::Font (face).withHeight (18.0f) : makeMontserratFont (18.0f);

    auto* wrapper = new zlmRescale::Editor (processor, std::move (main), processor.getName(), font);
    wrapper->getSurface().isDialogOpen = [mainEditor] { return mainEditor->isDialogOpen(); };
    return wrapper;
}
