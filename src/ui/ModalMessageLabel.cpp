/*
 * Lays out message text for a label that wraps and scrolls, and draws it. resized() builds the
 * layout and stores it, and paint() only draws that stored layout at an offset taken from the
 * scroll bar. A change of text or colour therefore has to go through resized() again before the
 * repaint. Words too wide for a line get line breaks before the layout is made.
 * getTextHeightForWidth() uses the same layout step, so its answer agrees with what is later
 * drawn.
 */
#include "ui/ModalMessageLabel.h"

#include "ui/FallbackText.h"

#include <cmath>

namespace zelmora::ui
{
int measureTextWidth (const juce::String& text, const juce::Font& font)
{
    if (text.isEmpty())
        return 0;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // -1 takes in all glyphs from the first. A width of 40.2 becomes 41, so a box of that size is
    // not too narrow.
    return (int) std::ceil (glyphs.getBoundingBox (0, -1, false).getWidth());
}

juce::String breakOverWideWords (const juce::String& text, const juce::Font& font, float width)
{
    juce::GlyphArrangement glyphs;
    addLineWithFallback (glyphs, font, text, 0.0f, 0.0f);
    // The code below uses glyph i as the position of character i. Where the counts differ, as with
    // ligatures, that would be wrong, so the text is returned unbroken.
    if (glyphs.getNumGlyphs() != text.length())
        return text;

    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8() + 16);
    int wordStart = 0;

    const auto flushWord = [&] (int end) {
        // Nothing to add between two neighbouring whitespace characters or after trailing
        // whitespace.
        if (end <= wordStart)
            return;
        const auto wordLeft = glyphs.getGlyph (wordStart).getLeft();
        // The glyphs lie on one long line, so a word's width is its right edge less its own left
        // edge.
        if (glyphs.getGlyph (end - 1).getRight() - wordLeft <= width)
        {
            result += text.substring (wordStart, end);
            return;
        }

        // A path is broken after one of its slashes; a part too wide for a line, between characters.
        const auto left = [&] (int i) { return glyphs.getGlyph (i).getLeft(); };
        const auto endLine = [&] (int from, int to) { result += text.substring (from, to) + "\n"; };
        auto lineStart = wordStart;
        auto afterSlash = -1;
        for (int i = wordStart; i < end; ++i)
        {
            const auto right = glyphs.getGlyph (i).getRight();
            // i > lineStart leaves at least one character on each line, even when a single
            // character is wider than the limit.
            if (i > lineStart && right - left (lineStart) > width)
            {
                // With characters 10 wide and a width of 50, "ab/cdef" overflows at 'e' (60). The
                // line ends after the slash, and the rest starts at 30, so the result is "ab/" and
                // "cdef".
                if (afterSlash > lineStart)
                {
                    endLine (lineStart, afterSlash);
                    lineStart = afterSlash;
                }
                // Still true when there was no slash to break at: "abcdefg" at the same sizes
                // becomes "abcde" and "fg". After a slash break it is true only if the remainder
                // is itself too wide.
                if (right - left (lineStart) > width)
                {
                    endLine (lineStart, i);
                    lineStart = i;
                }
                afterSlash = -1;
            }
            // Noted after the width test, so a slash that overflows the line counts for the next
            // one.
            if (text[i] == '/')
                afterSlash = i + 1;
        }
        result += text.substring (lineStart, end);
    };

    for (int i = 0; i < text.length(); ++i)
    {
        if (juce::CharacterFunctions::isWhitespace (text[i]))
        {
            flushWord (i);
            // Whitespace is copied as it is, which keeps existing line breaks and repeated spaces.
            result += text[i];
            wordStart = i + 1;
        }
    }
    flushWord (text.length());
    return result;
}

ModalMessageLabel::ModalMessageLabel()
{
    setMinimumHorizontalScale (1.0f);
    setEditable (false, false, false);

    // Starts hidden; resized() shows it once the text is too tall.
    addChildComponent (scrollBar);
    scrollBar.setAutoHide (true);
    scrollBar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x80ffffff));
    scrollBar.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    scrollBar.setSingleStepSize (20.0);
    scrollBar.addListener (this);
}

ModalMessageLabel::~ModalMessageLabel()
{
    scrollBar.removeListener (this);
}

juce::AttributedString ModalMessageLabel::buildAttributedString() const
{
    juce::AttributedString text;
    appendWithFallback (text, getText(), getFont(), findColour (juce::Label::textColourId));
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byChar);
    text.setLineSpacing (0.0f);
    return text;
}

juce::TextLayout ModalMessageLabel::layoutFor (float width) const
{
    auto text = buildAttributedString();
    const auto broken = breakOverWideWords (getText(), getFont(), width);
    // The second build is needed only if breaks were added. It takes its settings from the first,
    // so buildAttributedString() alone decides them.
    if (broken != getText())
    {
        juce::AttributedString wrapped;
        appendWithFallback (wrapped, broken, getFont(), findColour (juce::Label::textColourId));
        wrapped.setJustification (text.getJustification());
        wrapped.setWordWrap (text.getWordWrap());
        wrapped.setLineSpacing (text.getLineSpacing());
        text = wrapped;
    }

    juce::TextLayout result;
    result.createLayout (text, width);
    // createLayout() fills the layout anew, so the alignment has to follow it.
    alignRunsOnBaselines (result);
    return result;
}

int ModalMessageLabel::getTextHeightForWidth (int width) const
{
    const auto laidOut = layoutFor ((float) juce::jmax (width - scrollBarGap, 1));
    // The 4 extra pixels match resized(). A layout 50.3 high gives 55 here and 54.3 there, so a
    // label of this height shows no bar.
    return (int) std::ceil (laidOut.getHeight()) + 4;
}

void ModalMessageLabel::resized()
{
    juce::Label::resized();
    layout = layoutFor ((float) juce::jmax (getWidth() - scrollBarGap, 1));

    const auto textHeight = (double) layout.getHeight() + 4.0;
    scrollBar.setBounds (getWidth() - 10, 0, 10, getHeight());
    // The limits come first because the current range is clamped to them. With 204 of text in a
    // label 100 high, the start can reach 104; a position that still fits survives a resize.
    scrollBar.setRangeLimits (0.0, juce::jmax (textHeight, (double) getHeight()));
    scrollBar.setCurrentRange (scrollBar.getCurrentRangeStart(), (double) getHeight());
    scrollBar.setVisible (textHeight > getHeight());
}

void ModalMessageLabel::paint (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (0, 0, juce::jmax (getWidth() - scrollBarGap, 0), getHeight());

    // A scrolled text moves up by the bar's position. A short one gets half the free height above
    // it: 40 in 100 starts at 30.
    const auto y = scrollBar.isVisible() ? (float) -scrollBar.getCurrentRangeStart()
                                         : juce::jmax (((float) getHeight() - layout.getHeight()) * 0.5f, 0.0f);
    layout.draw (g, { 0.0f, y, (float) juce::jmax (getWidth() - scrollBarGap, 1), layout.getHeight() });
}

void ModalMessageLabel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! scrollBar.isVisible())
        return;

    const auto step = wheel.isSmooth ? 512.0 : 140.0;
    // A positive deltaY scrolls towards the top, hence the minus; the bar clamps the result to its
    // limits.
    scrollBar.setCurrentRangeStart (scrollBar.getCurrentRangeStart() - wheel.deltaY * step);
}

void ModalMessageLabel::scrollBarMoved (juce::ScrollBar*, double)
{
    // Only the offset has changed, so the stored layout can be drawn again.
    repaint();
}

void ModalMessageLabel::textWasChanged()
{
    // resized() keeps the current position, so without this a new text could open part-way down.
    scrollBar.setCurrentRangeStart (0.0);
    resized();
    repaint();
}

void ModalMessageLabel::colourChanged()
{
    // The text colour is stored in the layout's runs, so a repaint alone would show the old one.
    resized();
    repaint();
}
} // namespace zelmora::ui
