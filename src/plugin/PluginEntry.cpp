#include "engine/cabpath/FftwRealTransform.h"
#include "plugin/TonvikAudioProcessor.h"

// In an Audio Unit build JUCE's wrapper exports JuceAUFactory and, from the AU
// export prefix "tonvikAU" set in the build, tonvikAUFactory returning the same factory.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TonvikAudioProcessor();
}

namespace
{
/** Constructed when the plug-in library is loaded, so destroyed after every static made
    later, when the library is unloaded or the program ends. A host that ends without
    deleting its instances may still be running them on its audio threads: their
    transforms stay, and FFTW's planner goes with the last of them. */
struct FftwPlannerRelease
{
    FftwPlannerRelease() = default;
    FftwPlannerRelease (const FftwPlannerRelease&) = delete;
    FftwPlannerRelease& operator= (const FftwPlannerRelease&) = delete;
    ~FftwPlannerRelease() { RealFft::releaseCache(); }
};

const FftwPlannerRelease fftwPlannerRelease;
} // namespace
