#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelmora::ui
{
/** A label that lays its text out itself: centred, wrapped (also inside words
    too wide for a line), centred vertically when short, and scrollable with a
    thin bar when taller than the label. 14 px on the right stay free for the bar. */
class ModalMessageLabel : public juce::Label,
                          private juce::ScrollBar::Listener
{
public:
    ModalMessageLabel();
    ~ModalMessageLabel() override;

    /** The height that shows the whole text at this label width. */
    int getTextHeightForWidth (int width) const;

    /** The whole text in the label's font and text colour, centred, wrapped by character. */
    juce::AttributedString buildAttributedString() const;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void colourChanged() override;

    const juce::ScrollBar& getScrollBar() const noexcept { return scrollBar; }
    juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }
    const juce::TextLayout& getLayout() const noexcept { return layout; }

    static constexpr int scrollBarGap = 14;

protected:
    void textWasChanged() override;

private:
    void scrollBarMoved (juce::ScrollBar*, double) override;
    juce::TextLayout layoutFor (float width) const;

    juce::TextLayout layout;
    juce::ScrollBar scrollBar { true };
};

/** Width of a text on one line in a font, whitespace left out, rounded up. */
int measureTextWidth (const juce::String& text, const juce::Font& font);

/** The text with line breaks put inside every word wider than `width`, so that
    the platform's layout, which wraps only between words, never runs past it. */
juce::String breakOverWideWords (const juce::String& text, const juce::Font& font, float width);
} // namespace zelmora::ui
