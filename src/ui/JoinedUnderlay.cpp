/*
 * Paints a two-pixel strip over the seam of each button pair whose edges meet, reading the
 * buttons' bounds afresh on each paint. Pairs are held weakly, so a deleted button just drops its
 * strip.
 */
#include "ui/JoinedUnderlay.h"

namespace zlmRescale
{
JoinedUnderlay::JoinedUnderlay()
{
    setInterceptsMouseClicks (false, false);
}

void JoinedUnderlay::setPair (int index, juce::Component* left, juce::Component* right)
{
    if (index >= 0 && index < (int) pairs.size())
        pairs[(size_t) index] = { left, right };
    repaint();
}

void JoinedUnderlay::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void JoinedUnderlay::paint (juce::Graphics& g)
{
    g.setColour (colour);
    for (const auto& [leftRef, rightRef] : pairs)
    {
        auto* left = leftRef.getComponent();
        auto* right = rightRef.getComponent();
        if (left == nullptr || right == nullptr)
            continue;
        const auto l = left->getBounds(), r = right->getBounds();
        // Compares raw bounds, so both buttons need the same parent.
        if (l.getRight() != r.getX() || l.getY() != r.getY() || l.getHeight() != r.getHeight())
            continue;
        // The buttons' bounds are in their parent's space; the seam is drawn in ours.
        const juce::Rectangle<int> seam (l.getRight() - 1, l.getY(), 2, l.getHeight());
        // With a left button at x 10 and 40 wide, the strip covers columns 49 and 50, one from
        // each button.
        g.fillRect (getLocalArea (left->getParentComponent(), seam));
    }
}
} // namespace zlmRescale
