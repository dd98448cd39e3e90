#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace zlmRescale
{
/** Sits behind pairs of header buttons and fills the seam of each pair that touches edge
    to edge, so two buttons read as one joined shape. */
class JoinedUnderlay : public juce::Component
{
public:
    JoinedUnderlay();

    /** Pair `index` (0..2); either component may be null. */
    void setPair (int index, juce::Component* left, juce::Component* right);
    void setColour (juce::Colour newColour);

    void paint (juce::Graphics&) override;

private:
    std::array<std::pair<juce::Component::SafePointer<juce::Component>, juce::Component::SafePointer<juce::Component>>, 3> pairs;
    juce::Colour colour;
};
} // namespace zlmRescale
