#include "plugin/TonvikAudioProcessor.h"

#include <fftw3.h>

// In an Audio Unit build JUCE's wrapper exports JuceAUFactory and, from the AU
// export prefix "tonvikAU" set in the build, tonvikAUFactory returning the same factory.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TonvikAudioProcessor();
}

namespace
{
/** Constructed when the plug-in library is loaded, so destroyed after every static made
    later, when the library is unloaded (or the program ends). By then the host has deleted
    every instance and with them every FFT plan, and FFTW's planner is released too. */
struct FftwPlannerRelease
{
    FftwPlannerRelease() = default;
    FftwPlannerRelease (const FftwPlannerRelease&) = delete;
    FftwPlannerRelease& operator= (const FftwPlannerRelease&) = delete;
    ~FftwPlannerRelease() { fftwf_cleanup(); }
};

const FftwPlannerRelease fftwPlannerRelease;
} // namespace
